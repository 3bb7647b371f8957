// The one option-parsing loop of the `tessil` commands. Every command reads
// its arguments the same way: `--help` or `-h` before `--` writes its help
// and ends it; `--` ends the options; any other argument that starts with '-'
// (but not "-" alone) must be one of the command's flags, or one of its
// valued options with its value ("--top 5" or "--top=5"); the rest are
// operands, of which there must be `operand_count` (or, with
// `more_operands`, at least that many).
//
//   constexpr std::string_view kFlags[] = {"--pretty"};
//   constexpr CommandSyntax kAnalyze{
//       .name = "analyze", .operands = "[--pretty] A.py B.py", .operand_count = 2, .flags = kFlags,
//       .help = "Judges ...\n"};
//   const auto line = parse_command_line(kAnalyze, args, out, err);
//   if (!line) return line.error();  // help written, or a usage error
//   print(line->operands[0], line->has("--pretty"));
#pragma once

#include <cstddef>
#include <expected>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

namespace tessil::cli {

// What one command accepts, and what its usage and help say.
struct CommandSyntax {
  std::string_view name;                          // "analyze"
  std::string_view operands;                      // "[--pretty] A.py B.py", shown after the name
  std::size_t operand_count = 0;                  // exactly this many operands,
  bool more_operands = false;                     // or at least that many when true
  std::string_view operand_name = "FILE";         // what the operand-count error calls one
  std::span<const std::string_view> flags = {};   // options on their own, e.g. "--pretty"
  std::span<const std::string_view> valued = {};  // options that take a value, e.g. "--top"
  std::string_view help = {};                     // printed after the usage line for --help
};

// One valued option as given: "--top 5" and "--top=5" are {"--top", "5"}.
struct OptionValue {
  std::string_view name;
  std::string_view value;
};

struct ParsedCommandLine {
  std::vector<std::string_view> operands;
  std::vector<std::string_view> flags;  // as given, in order
  std::vector<OptionValue> values;      // as given, in order

  [[nodiscard]] bool has(std::string_view flag) const;
};

// Parses `args` (the arguments after the command name). Nothing to run means
// an exit status: 0 after --help (written to `out`), 2 after a usage error
// (written to `err`): an unknown option, a valued option without its value,
// or another number of operands.
[[nodiscard]] std::expected<ParsedCommandLine, int> parse_command_line(const CommandSyntax& syntax,
                                                                       std::span<const std::string_view> args,
                                                                       std::ostream& out, std::ostream& err);

// Writes "tessil NAME: PROBLEM" and the command's usage line to `err`;
// returns the usage exit status, 2.
int usage_error(const CommandSyntax& syntax, std::string_view problem, std::ostream& err);

}  // namespace tessil::cli
