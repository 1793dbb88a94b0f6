#pragma once
// Builds the syntax tree of script code from its tokens. Errors are CompileErrors with the line
// and column of the token where the code stopped making sense.
#include <string_view>

#include "script/ast.h"

namespace nimbra::script {

// A whole piece of code: procedures, top-level statements, Option Explicit.
std::unique_ptr<Program> ParseProgram(std::string_view source);

// One expression and nothing after it (the text of a "vbs:" macro).
ExprPtr ParseExpressionText(std::string_view source);

}  // namespace nimbra::script
