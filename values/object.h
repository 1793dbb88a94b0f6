#pragma once
// An object that code reaches by member name at run time: the settings object of the settings
// API, the objects a script creates, and the named objects the program hands to a script. Names
// match without regard to case; a member may be a method, a readable property or an assignable
// one. Errors are raised as nimbra::Error with their number and description, which callers pass
// on unchanged (a script's Err object, the settings API's C interface, the config tool).
#include <string>
#include <string_view>
#include <vector>

#include "values/variant.h"

namespace nimbra {

// How a member is reached: a method call or property read; an assignment of a value (Let); an
// assignment of an object reference (Set).
enum class InvokeKind { kCall, kPut, kPutRef };

class Object {
 public:
  virtual ~Object() = default;

  // The class name code sees (a script's TypeName): "Dictionary", "PDFPrinterSettings", ...
  virtual std::string ClassName() const = 0;

  // Reaches member `name` ("" is the default member) with `args`. For kPut and kPutRef the last
  // argument is the value assigned. A member with in/out arguments writes its results into
  // `args`. An unknown name raises 438, a wrong number of arguments 450.
  virtual Variant Invoke(std::string_view name, InvokeKind kind, std::vector<Variant>& args) = 0;

  // The elements a "For Each" visits. Objects that are not collections raise 451.
  virtual std::vector<Variant> Enumerate();
};

// True when `name` equals `member` without regard to (ASCII) case.
bool MemberNameIs(std::string_view name, std::string_view member);

// Raises 450 unless min <= args.size() <= max.
void RequireArgumentCount(const std::vector<Variant>& args, std::size_t min, std::size_t max);

// The argument at `index`, or `fallback` when it was not given (optional arguments).
const Variant& ArgumentOr(const std::vector<Variant>& args, std::size_t index,
                          const Variant& fallback);

}  // namespace nimbra
