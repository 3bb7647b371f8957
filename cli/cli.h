// The `tessil` command line: `tessil COMMAND ARGS...`, `--help`, `--version`.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

namespace tessil::cli {

// Runs the command line `args` (without the program name) and returns the
// exit status: 0 on success, 1 when a command fails, 2 for a usage error
// (the usage text then goes to `err`). `--help` writes the usage to `out`.
// The program's `out` writes through to standard output when flushed
// (standard_output.h), and a failed write there is exit status 1.
[[nodiscard]] int run_cli(std::span<const std::string_view> args, std::ostream& out, std::ostream& err);

// Writes the usage line of one command: "usage: tessil tokens FILE".
void write_command_usage(std::string_view name, std::string_view operands, std::ostream& stream);

}  // namespace tessil::cli
