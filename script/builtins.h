#pragma once
// The built-in functions and constants of script code, by family. Each family's file adds its
// functions to the table; names are looked up in lower case.
#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "values/variant.h"

namespace nimbra::script {

using BuiltinFunction = Variant (*)(std::vector<Variant>& args);

struct Builtin {
  std::size_t minArgs = 0;
  std::size_t maxArgs = 0;
  BuiltinFunction function = nullptr;
};

using BuiltinTable = std::unordered_map<std::string, Builtin>;

void AddStringBuiltins(BuiltinTable& table);
void AddConversionBuiltins(BuiltinTable& table);
void AddArrayBuiltins(BuiltinTable& table);
void AddDateBuiltins(BuiltinTable& table);
void AddObjectBuiltins(BuiltinTable& table);

// nullptr when `key` (lower case) names no built-in function.
const Builtin* FindBuiltin(const std::string& key);

// vbCrLf, vbTextCompare, vbSunday, ...; nullopt when `key` (lower case) names none.
std::optional<Variant> FindConstant(const std::string& key);

// Helpers shared by the families: an optional argument, a text or Null argument. An argument
// the call leaves out (f(1, , 3)) is Empty and not Given.
const Variant& Arg(const std::vector<Variant>& args, std::size_t index);
bool Given(const std::vector<Variant>& args, std::size_t index);

// While it lives, Given reports the arguments marked in `omitted` as not given (the interpreter
// sets it around each call of a built-in function).
class OmittedArguments {
 public:
  explicit OmittedArguments(const std::vector<bool>& omitted);
  ~OmittedArguments();
  OmittedArguments(const OmittedArguments&) = delete;
  OmittedArguments& operator=(const OmittedArguments&) = delete;

 private:
  const std::vector<bool>* previous_;
};

}  // namespace nimbra::script
