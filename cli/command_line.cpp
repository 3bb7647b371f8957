#include "cli/command_line.h"

#include <algorithm>
#include <string>

#include "app/commands/text_escapes.h"
#include "cli/cli.h"
#include "cli/command.h"

namespace tessil::cli {
namespace {

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// "-" alone is an operand: the conventional name of standard input.
bool looks_like_option(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

bool is_one_of(std::span<const std::string_view> names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

std::string operand_count_problem(const CommandSyntax& syntax) {
  const std::string name(syntax.operand_name);
  const std::string count = syntax.operand_count == 1 ? "one" : std::to_string(syntax.operand_count);
  if (syntax.more_operands) return "expects at least " + count + " " + name;
  if (syntax.operand_count == 0) return "takes no " + name;
  if (syntax.operand_count == 1) return "expects exactly one " + name;
  return "expects exactly " + count + " " + name + " operands";
}

bool operand_count_fits(const CommandSyntax& syntax, std::size_t count) {
  return syntax.more_operands ? count >= syntax.operand_count : count == syntax.operand_count;
}

}  // namespace

bool ParsedCommandLine::has(std::string_view flag) const { return is_one_of(flags, flag); }

std::expected<ParsedCommandLine, int> parse_command_line(const CommandSyntax& syntax,
                                                         std::span<const std::string_view> args, std::ostream& out,
                                                         std::ostream& err) {
  ParsedCommandLine line;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (options_done || !looks_like_option(arg)) {
      line.operands.push_back(arg);
      continue;
    }
    if (is_help(arg)) {
      write_command_usage(syntax.name, syntax.operands, out);
      out << syntax.help;
      return std::unexpected(kExitSuccess);
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    if (is_one_of(syntax.flags, arg)) {
      line.flags.push_back(arg);
      continue;
    }
    // "--name=VALUE", or "--name" with the value as the next argument,
    // whatever that argument looks like.
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    if (!is_one_of(syntax.valued, name)) {
      return std::unexpected(usage_error(syntax, "unknown option " + app::display_string(arg), err));
    }
    if (equals != std::string_view::npos) {
      line.values.push_back({name, arg.substr(equals + 1)});
    } else if (i + 1 < args.size()) {
      line.values.push_back({name, args[++i]});
    } else {
      return std::unexpected(usage_error(syntax, std::string(name) + " needs a value", err));
    }
  }
  if (!operand_count_fits(syntax, line.operands.size())) {
    return std::unexpected(usage_error(syntax, operand_count_problem(syntax), err));
  }
  return line;
}

int usage_error(const CommandSyntax& syntax, std::string_view problem, std::ostream& err) {
  err << "tessil " << syntax.name << ": " << problem << '\n';
  write_command_usage(syntax.name, syntax.operands, err);
  return kExitUsage;
}

}  // namespace tessil::cli
