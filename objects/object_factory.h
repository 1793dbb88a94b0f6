#pragma once
// Creation of objects by ProgID, for every client of the object layer (the config tool, the C
// interface, the script engine's CreateObject). The registry file says where a class lives:
//   HKEY_CLASSES_ROOT\<ProgID>\CLSID                  @ = the class's CLSID
//   HKEY_CLASSES_ROOT\CLSID\<CLSID>\InprocServer32    @ = the path of the component library
// The library is loaded once per process and stays loaded; its DllGetClassObject gives the
// class factory, which makes the object. Calls then go by member name through the returned
// Object, whose errors keep the numbers and texts the component raised.
#include <string_view>

#include "values/object.h"

namespace nimbra {

// The object, or error 429 "Error creating object: <progId>" (source "CreateObject") when the
// ProgID is not registered or its library or class cannot be reached. An error raised by the
// component's factory itself is passed on unchanged.
ObjectPtr CreateObject(std::string_view progId);

}  // namespace nimbra
