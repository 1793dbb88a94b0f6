#pragma once
// The objects script code creates by itself: "New RegExp" and CreateObject of
// "Scripting.Dictionary", "Scripting.FileSystemObject" and "VBScript.RegExp".
#include <string_view>

#include "platform/object.h"

namespace nimbra::script {

ObjectPtr NewRegExp();
ObjectPtr NewDictionary();
ObjectPtr NewFileSystemObject();

// The object of a ProgID, compared without regard to case; any other raises 429
// "ActiveX component can't create object".
ObjectPtr CreateObjectByProgId(std::string_view progId);

}  // namespace nimbra::script
