// `tessil tokens FILE`: one JSON object per token, in source order.
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/commands.h"
#include "cli/message_text.h"
#include "cli/source_file.h"
#include "engine/lexer/grammar.h"
#include "engine/lexer/scanner.h"
#include "studio/commands/json_writer.h"

namespace tessil::cli {
namespace {

constexpr std::string_view kName = "tokens";
constexpr std::string_view kOperands = "FILE";

// {"class":"Keyword","start":0,"end":3,"key":"def"}
void append_token_line(std::string& out, const lexer::Token& token) {
  out += R"({"class":")";
  out += lexer::token_class_name(token.token_class);
  out += R"(","start":)";
  out += std::to_string(token.start);
  out += R"(,"end":)";
  out += std::to_string(token.end);
  out += R"(,"key":)";
  studio::append_json_string(out, lexer::canonical_key(token));
  out += "}\n";
}

int usage_error(std::string_view problem, std::ostream& err) {
  err << "tessil " << kName << ": " << problem << '\n';
  write_command_usage(kName, kOperands, err);
  return kExitUsage;
}

int run_tokens(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
  std::vector<std::string_view> operands;
  bool options_done = false;
  for (const std::string_view arg : args) {
    if (!options_done && (arg == "--help" || arg == "-h")) {
      write_command_usage(kName, kOperands, out);
      out << "Prints the tokens of one Python source file (at most 65536 bytes of UTF-8),\n"
             "one JSON object per line: class, start and end byte offsets, canonical key.\n";
      return kExitSuccess;
    }
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg.size() > 1 && arg.front() == '-') {
      return usage_error("unknown option " + message_string(arg), err);
    } else {
      operands.push_back(arg);
    }
  }
  if (operands.size() != 1) return usage_error("expects exactly one FILE", err);

  const std::string_view path = operands.front();
  const auto source = read_source_operand(path);
  if (!source) return report_failure(source.error(), err);
  const auto tokens = lexer::scan(*source);
  if (!tokens) {
    // The file was already held to the scanner's limit, so only memory is left.
    return report_failure(CommandFailure{studio::StudioError::of(studio::StudioFailure::Internal), std::string(path)},
                          err);
  }
  std::string lines;
  for (const lexer::Token& token : *tokens) append_token_line(lines, token);
  out << lines;
  return kExitSuccess;
}

}  // namespace

Command tokens_command() noexcept {
  return {kName, kOperands, "print the tokens of a Python source file as JSON lines", run_tokens};
}

}  // namespace tessil::cli
