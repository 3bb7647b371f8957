#include "cli/command_line.h"

#include <algorithm>
#include <string>

#include "cli/cli.h"
#include "cli/command.h"
#include "cli/message_text.h"

namespace tessil::cli {
namespace {

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// "-" alone is an operand: the conventional name of standard input.
bool looks_like_option(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

std::string operand_count_problem(std::size_t count) {
  if (count == 0) return "takes no FILE";
  if (count == 1) return "expects exactly one FILE";
  return "expects exactly " + std::to_string(count) + " FILE operands";
}

}  // namespace

bool ParsedCommandLine::has(std::string_view flag) const { return std::ranges::find(flags, flag) != flags.end(); }

std::expected<ParsedCommandLine, int> parse_command_line(const CommandSyntax& syntax,
                                                         std::span<const std::string_view> args, std::ostream& out,
                                                         std::ostream& err) {
  ParsedCommandLine line;
  bool options_done = false;
  for (const std::string_view arg : args) {
    if (options_done || !looks_like_option(arg)) {
      line.operands.push_back(arg);
    } else if (is_help(arg)) {
      write_command_usage(syntax.name, syntax.operands, out);
      out << syntax.help;
      return std::unexpected(kExitSuccess);
    } else if (arg == "--") {
      options_done = true;
    } else if (std::ranges::find(syntax.flags, arg) != syntax.flags.end()) {
      line.flags.push_back(arg);
    } else {
      return std::unexpected(usage_error(syntax, "unknown option " + message_string(arg), err));
    }
  }
  if (line.operands.size() != syntax.operand_count) {
    return std::unexpected(usage_error(syntax, operand_count_problem(syntax.operand_count), err));
  }
  return line;
}

int usage_error(const CommandSyntax& syntax, std::string_view problem, std::ostream& err) {
  err << "tessil " << syntax.name << ": " << problem << '\n';
  write_command_usage(syntax.name, syntax.operands, err);
  return kExitUsage;
}

}  // namespace tessil::cli
