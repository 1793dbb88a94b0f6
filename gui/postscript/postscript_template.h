#pragma once
// The PostScript programs of the header are kept as resource files (gui/postscript/resources/,
// compiled into the program: postscript_resources.h) and filled in here. A resource is
// PostScript with LF line ends, read by these rules:
// - A line that starts with "%@" is a note for the reader of the file; it is left out.
// - "@name@" (a name of lower-case letters and "_") is a substitution point: it is replaced by
//   the value given for that name, exactly as it is. Inserted values are never searched again,
//   so a value made from a setting cannot reach another point. Each value must already be
//   PostScript of its kind: a string from PostScriptString, a number from NumberText, a name
//   chosen from a fixed list; a setting's text never becomes PostScript code.
// - A line that holds nothing but "@@name@@" stands for whole lines: the value brings its own
//   line ends, and an empty value leaves no line at all.
// - Every other line ends with CR LF in the program, as the rest of the header does.
// Any other "@" is an ordinary character.
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace nimbra {

using TemplateValues = std::map<std::string, std::string, std::less<>>;

// The program of `resource` with its points filled from `values`. A point without a value is a
// fault of the program, not of the settings: std::logic_error.
std::string FillTemplate(std::string_view resource, const TemplateValues& values);

}  // namespace nimbra
