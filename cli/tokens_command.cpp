// `tessil tokens FILE`: one JSON object per token, in source order.
#include <string>
#include <vector>

#include "app/commands/json_writer.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/source_file.h"
#include "engine/decimal.h"
#include "engine/lexer/grammar.h"
#include "engine/lexer/scanner.h"

namespace tessil::cli {
namespace {

constexpr CommandSyntax kTokens{.name = "tokens",
                                .operands = "FILE",
                                .operand_count = 1,
                                .help =
                                    "Prints the tokens of one Python source file (at most 65536 bytes of UTF-8),\n"
                                    "one JSON object per line: class, start and end byte offsets, canonical key.\n"};

// {"class":"Keyword","start":0,"end":3,"key":"def"}
void append_token_line(std::string& out, const lexer::Token& token) {
  out += R"({"class":")";
  out += lexer::token_class_name(token.token_class);
  out += R"(","start":)";
  append_decimal(out, std::uint64_t{token.start});
  out += R"(,"end":)";
  append_decimal(out, std::uint64_t{token.end});
  out += R"(,"key":)";
  app::append_json_string(out, lexer::canonical_key(token));
  out += "}\n";
}

int run_tokens(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  const auto line = parse_command_line(kTokens, args, out, err);
  if (!line) return line.error();

  const std::string_view path = line->operands.front();
  const auto source = read_source_operand(path);
  if (!source) return report_failure(source.error(), err);
  const auto tokens = lexer::scan(*source);
  if (!tokens) {
    // The file was already held to the scanner's limit, so only memory is left.
    return report_failure(CommandFailure{app::StudioError::of(app::StudioFailure::Internal), std::string(path)}, err);
  }
  std::string lines;
  for (const lexer::Token& token : *tokens) append_token_line(lines, token);
  out << lines;
  return kExitSuccess;
}

}  // namespace

Command tokens_command() noexcept {
  return {kTokens.name, kTokens.operands, "print the tokens of a Python source file as JSON lines", run_tokens};
}

}  // namespace tessil::cli
