/*
 * Turns a run-time error number into an Error whose description is the number's standard text,
 * optionally followed by the name the error concerns. The lookup covers the numbers of err and
 * also 429 and 457, which platform/error.h defines.
 */
#include "values/runtime_error.h"

namespace nimbra {

namespace {

std::string_view RuntimeErrorText(long number) {
  switch (number) {
    case err::kInvalidProcedureCall: return "Invalid procedure call or argument";
    case err::kOverflow: return "Overflow";
    case err::kOutOfMemory: return "Out of memory";
    case err::kArrayFixed: return "This array is fixed or temporarily locked";
    case err::kSubscriptOutOfRange: return "Subscript out of range";
    case err::kDivisionByZero: return "Division by zero";
    case err::kTypeMismatch: return "Type mismatch";
    case err::kOutOfStackSpace: return "Out of stack space";
    case err::kProcedureNotDefined: return "Sub or Function not defined";
    case err::kObjectNotSet: return "Object variable not set";
    case err::kInvalidUseOfNull: return "Invalid use of Null";
    case err::kClassNotRegistered: return "ActiveX component can't create object";
    case err::kKeyExists: return "This key is already associated with an element of this collection";
    case err::kObjectRequired: return "Object required";
    case err::kNoSuchMember: return "Object doesn't support this property or method";
    case err::kWrongArgumentCount: return "Wrong number of arguments or invalid property assignment";
    case err::kNotACollection: return "Object not a collection";
    case err::kVariableUndefined: return "Variable is undefined";
    case err::kIllegalAssignment: return "Illegal assignment";
    case err::kRegExpSyntax: return "Syntax error in regular expression";
    case err::kElementNotFound: return "Element not found";
    // Any number without a text still keeps its own number in the Error; only the description is
    // generic.
    default: return "Unknown runtime error";
  }
}

}  // namespace

Error RuntimeError(long number, std::string_view detail, std::string source) {
  std::string description(RuntimeErrorText(number));
  // Example: number 438 with detail "Remove" gives "Object doesn't support this property or
  // method: Remove". An empty detail leaves the bare text, with no ": ".
  if (!detail.empty()) description.append(": ").append(detail);
  return Error(number, std::move(description), std::move(source));
}

}  // namespace nimbra
