/*
 * Declares the compile error numbers and CompileError, the exception that carries one of them
 * together with the place where compiling stopped. The message is built once in the constructor
 * from CompileErrorText. Number(), Line() and Column() give the rest; lines count from 1 and
 * columns from 0.
 */
#pragma once
// A compile error of script code: the language's error number and text, and where it is.
#include <stdexcept>
#include <string>

namespace nimbra::script {

namespace compile {
inline constexpr long kOutOfStackSpace = 28;  // nesting too deep to compile
inline constexpr long kSyntaxError = 1002;
inline constexpr long kExpectedOpenParen = 1005;
inline constexpr long kExpectedCloseParen = 1006;
inline constexpr long kExpectedIdentifier = 1010;
inline constexpr long kExpectedEquals = 1011;
inline constexpr long kExpectedIf = 1012;
inline constexpr long kExpectedTo = 1013;
inline constexpr long kExpectedEnd = 1014;
inline constexpr long kExpectedFunction = 1015;
inline constexpr long kExpectedSub = 1016;
inline constexpr long kExpectedThen = 1017;
inline constexpr long kExpectedWend = 1018;
inline constexpr long kExpectedLoop = 1019;
inline constexpr long kExpectedNext = 1020;
inline constexpr long kExpectedCase = 1021;
inline constexpr long kExpectedSelect = 1022;
inline constexpr long kExpectedExpression = 1023;
inline constexpr long kExpectedStatement = 1024;
inline constexpr long kExpectedEndOfStatement = 1025;
inline constexpr long kExpectedInteger = 1026;
inline constexpr long kInvalidCharacter = 1032;
inline constexpr long kUnterminatedString = 1033;
inline constexpr long kInvalidExit = 1039;
inline constexpr long kNameRedefined = 1041;
inline constexpr long kParenthesesAroundSubArguments = 1044;
inline constexpr long kExpectedLiteral = 1045;
inline constexpr long kExpectedIn = 1046;
inline constexpr long kExpectedClass = 1047;
inline constexpr long kExpectedPropertyKind = 1049;
inline constexpr long kExpectedProperty = 1050;
inline constexpr long kSeveralDefaults = 1052;
inline constexpr long kUnexpectedNext = 1055;
}  // namespace compile

// The standard text of a compile error number.
std::string CompileErrorText(long number);

// Because it derives from std::runtime_error, a handler for std::exception still gets the message
// text. Only a CompileError handler can read the number and the position.
class CompileError : public std::runtime_error {
 public:
  // Any number is accepted; one outside the compile constants builds with the generic syntax-error
  // message.
  CompileError(long number, long line, long column)
      : std::runtime_error(CompileErrorText(number)), number_(number), line_(line), column_(column) {}
  long Number() const { return number_; }
  long Line() const { return line_; }      // 1-based
  long Column() const { return column_; }  // 0-based

 private:
  long number_;
  long line_;
  long column_;
};

}  // namespace nimbra::script
