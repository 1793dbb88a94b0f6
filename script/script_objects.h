#pragma once
// The objects script code creates by itself: "New RegExp" and CreateObject of
// "Scripting.Dictionary", "Scripting.FileSystemObject" and "VBScript.RegExp".
#include <string_view>

#include "platform/object.h"

namespace nimbra::script {

ObjectPtr NewRegExp();
ObjectPtr NewDictionary();
ObjectPtr NewFileSystemObject();

// The object of a ProgID: the three above (compared without regard to case), else an installed
// component's through the object layer (429 when there is none).
ObjectPtr CreateObjectByProgId(std::string_view progId);

}  // namespace nimbra::script
