// One subcommand of the `tessil` command line.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace tessil::cli {

// Exit statuses every command keeps to.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the command ran and failed
inline constexpr int kExitUsage = 2;    // the command line was wrong

struct Command {
  std::string_view name;      // "tokens"
  std::string_view operands;  // "FILE", shown in the usage text
  std::string_view summary;   // one line for `tessil --help`
  // Runs with the arguments after the command name. Results go to `out`;
  // an error is one line on `err`. Returns an exit status above.
  int (*run)(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);
};

}  // namespace tessil::cli
