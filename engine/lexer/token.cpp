#include "engine/lexer/token.h"

namespace tessil::lexer {

std::string_view token_class_name(TokenClass token_class) noexcept {
  // No default: -Wswitch names any class added without a name.
  switch (token_class) {
    case TokenClass::Keyword: return "Keyword";
    case TokenClass::Identifier: return "Identifier";
    case TokenClass::Number: return "Number";
    case TokenClass::String: return "String";
    case TokenClass::Operator: return "Operator";
    case TokenClass::Delimiter: return "Delimiter";
    case TokenClass::Other: return "Other";
  }
  return "Other";
}

}  // namespace tessil::lexer
