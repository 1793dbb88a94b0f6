#pragma once
// The run-time errors of the value model, raised alike by the object layer and the script
// engine, so a script's Err object sees an error of the settings API with the number and text
// it was raised with. 429 (kClassNotRegistered) and 457 (kKeyExists) are in platform/error.h,
// since code below this library raises them too.
#include <string>
#include <string_view>

#include "platform/error.h"

namespace nimbra {

// Run-time error numbers, with their texts (see RuntimeError).
namespace err {
inline constexpr long kInvalidProcedureCall = 5;
inline constexpr long kOverflow = 6;
inline constexpr long kOutOfMemory = 7;
inline constexpr long kSubscriptOutOfRange = 9;
inline constexpr long kArrayFixed = 10;
inline constexpr long kDivisionByZero = 11;
inline constexpr long kTypeMismatch = 13;
inline constexpr long kOutOfStackSpace = 28;
inline constexpr long kProcedureNotDefined = 35;
inline constexpr long kObjectNotSet = 91;
inline constexpr long kInvalidUseOfNull = 94;
inline constexpr long kObjectRequired = 424;
inline constexpr long kNoSuchMember = 438;
inline constexpr long kWrongArgumentCount = 450;
inline constexpr long kNotACollection = 451;
inline constexpr long kVariableUndefined = 500;
inline constexpr long kIllegalAssignment = 501;
inline constexpr long kRegExpSyntax = 5017;
inline constexpr long kElementNotFound = 32811;
}  // namespace err

// An Error with the standard text of a run-time error number ("Type mismatch" for 13, ...),
// followed by ": " and `detail` when that is not empty (the name the error is about).
Error RuntimeError(long number, std::string_view detail = {}, std::string source = {});

}  // namespace nimbra
