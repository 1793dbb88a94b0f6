/*
 * Maps a compile error number to its message text; CompileError passes that text to
 * std::runtime_error, so what() gives it. A number with no case here falls to the generic
 * syntax-error text, so a constant added to the header needs its own case to get a distinct
 * message.
 */
#include "script/compile_error.h"

namespace nimbra::script {

std::string CompileErrorText(long number) {
  switch (number) {
    // Error 28 is the one number below the 1000s, and it shares this table with the rest.
    case compile::kOutOfStackSpace: return "Out of stack space";
    case compile::kSyntaxError: return "Syntax error";
    case compile::kExpectedOpenParen: return "Expected '('";
    case compile::kExpectedCloseParen: return "Expected ')'";
    case compile::kExpectedIdentifier: return "Expected identifier";
    case compile::kExpectedEquals: return "Expected '='";
    case compile::kExpectedIf: return "Expected 'If'";
    case compile::kExpectedTo: return "Expected 'To'";
    case compile::kExpectedEnd: return "Expected 'End'";
    case compile::kExpectedFunction: return "Expected 'Function'";
    case compile::kExpectedSub: return "Expected 'Sub'";
    case compile::kExpectedThen: return "Expected 'Then'";
    case compile::kExpectedWend: return "Expected 'Wend'";
    case compile::kExpectedLoop: return "Expected 'Loop'";
    case compile::kExpectedNext: return "Expected 'Next'";
    case compile::kExpectedCase: return "Expected 'Case'";
    case compile::kExpectedSelect: return "Expected 'Select'";
    case compile::kExpectedExpression: return "Expected expression";
    case compile::kExpectedStatement: return "Expected statement";
    case compile::kExpectedEndOfStatement: return "Expected end of statement";
    case compile::kExpectedInteger: return "Expected integer constant";
    case compile::kInvalidCharacter: return "Invalid character";
    case compile::kUnterminatedString: return "Unterminated string constant";
    case compile::kInvalidExit: return "Invalid 'exit' statement";
    case compile::kNameRedefined: return "Name redefined";
    case compile::kParenthesesAroundSubArguments: return "Cannot use parentheses when calling a Sub";
    case compile::kExpectedLiteral: return "Expected literal constant";
    case compile::kExpectedIn: return "Expected 'In'";
    case compile::kExpectedClass: return "Expected 'Class'";
    case compile::kExpectedPropertyKind: return "Expected Let or Set or Get in property declaration";
    case compile::kExpectedProperty: return "Expected 'Property'";
    case compile::kSeveralDefaults: return "Cannot have multiple default property/method in a Class";
    case compile::kUnexpectedNext: return "Unexpected 'Next'";
    // An unknown number, zero or negative included, gets the same text as 1002. The text alone
    // then does not tell which error was raised; Number() does.
    default: return "Syntax error";
  }
}

}  // namespace nimbra::script
