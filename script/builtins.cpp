/*
 * Holds the single table of built-in functions, filled once on first lookup by each family's Add
 * function, and the helpers that read a call's arguments. Given consults a per-thread list of
 * omitted arguments that an OmittedArguments object installs for the length of one call.
 */
#include "script/builtins.h"

namespace nimbra::script {
namespace {

const BuiltinTable& Table() {
  static const BuiltinTable table = [] {
    BuiltinTable t;
    AddStringBuiltins(t);
    AddConversionBuiltins(t);
    AddArrayBuiltins(t);
    AddDateBuiltins(t);
    AddObjectBuiltins(t);
    return t;
  }();
  return table;
}

}  // namespace

const Builtin* FindBuiltin(const std::string& key) {
  const auto it = Table().find(key);
  return it == Table().end() ? nullptr : &it->second;
}

const Variant& Arg(const std::vector<Variant>& args, std::size_t index) {
  // A static Empty lets a missing argument be returned by reference.
  static const Variant kEmpty;
  return index < args.size() ? args[index] : kEmpty;
}

namespace {
thread_local const std::vector<bool>* tOmitted = nullptr;
}  // namespace

bool Given(const std::vector<Variant>& args, std::size_t index) {
  if (index >= args.size()) return false;
  return !(tOmitted && index < tOmitted->size() && (*tOmitted)[index]);
}

// Saves the previous list so that nested calls restore it when they end.
OmittedArguments::OmittedArguments(const std::vector<bool>& omitted) : previous_(tOmitted) { tOmitted = &omitted; }
OmittedArguments::~OmittedArguments() { tOmitted = previous_; }

}  // namespace nimbra::script
