#pragma once
// The component side of the object layer: a component library hands its C++ objects to the
// object layer (in another library, perhaps another build) through the plain-C function table
// of nimbra_objects.h. Errors become error records; nothing is thrown across the boundary.
#include <functional>

#include "objects/nimbra_objects.h"
#include "values/object.h"

namespace nimbra {

// Makes a new object with `make` and hands it out as a component object (which holds the only
// reference the object layer sees). Returns 0, or the error number with `error` filled.
long ExportNewObject(const std::function<ObjectPtr()>& make, nimbra_component_object** out,
                     nimbra_error_info* error);

// The number of exported objects not yet released (for DllCanUnloadNow).
long LiveExportedObjects();

}  // namespace nimbra
