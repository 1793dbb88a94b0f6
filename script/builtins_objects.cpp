// CreateObject and the functions that describe the engine.
#include "objects/object_factory.h"
#include "platform/text.h"
#include "script/builtins.h"
#include "script/coercion.h"
#include "script/script_objects.h"
#include "script/unicode_text.h"

namespace nimbra::script {
namespace {

// Only the first argument, the identifier, is read.
Variant CreateObject(std::vector<Variant>& a) { return Variant::Object(CreateObjectByProgId(ToText(a[0]))); }
Variant ScriptEngine(std::vector<Variant>&) { return Variant::String("VBScript"); }
// Reports a fixed version, 5.8, together with MinorVersion.
Variant MajorVersion(std::vector<Variant>&) { return Variant::Long(5); }
Variant MinorVersion(std::vector<Variant>&) { return Variant::Long(8); }

}  // namespace

ObjectPtr CreateObjectByProgId(std::string_view progId) {
  // Only the comparison uses lower case; the object layer receives progId as written.
  const std::string id = AsciiLowerCase(progId);
  if (id == "scripting.dictionary") return NewDictionary();
  if (id == "scripting.filesystemobject") return NewFileSystemObject();
  if (id == "vbscript.regexp") return NewRegExp();
  // Installed components (the settings object, ...) through the object layer.
  return nimbra::CreateObject(progId);
}

// Registers these builtins under lower-case names with minimum and maximum argument counts.
void AddObjectBuiltins(BuiltinTable& t) {
  t["createobject"] = {1, 2, CreateObject};
  t["scriptengine"] = {0, 0, ScriptEngine};
  t["scriptenginemajorversion"] = {0, 0, MajorVersion};
  t["scriptengineminorversion"] = {0, 0, MinorVersion};
}

}  // namespace nimbra::script
