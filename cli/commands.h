// The subcommands, one file each. To add one: define its `Command` in a new
// file and list it in `commands()` (cli.cpp).
#pragma once

#include "cli/command.h"

namespace tessil::cli {

// `tessil tokens FILE`: the tokens of one Python source, as JSON lines.
[[nodiscard]] Command tokens_command() noexcept;

}  // namespace tessil::cli
