// The subcommands, one file each. To add one: define its `Command` in a new
// file and list it in `commands()` (cli.cpp).
#pragma once

#include "cli/command.h"

namespace tessil::cli {

// `tessil tokens FILE`: the tokens of one Python source, as JSON lines.
[[nodiscard]] Command tokens_command() noexcept;

// `tessil info`, `tessil analyze A.py B.py`, `tessil inspect A.py B.py`: the
// application core's documents, the ones the window's commands answer with
// (studio_documents.h).
[[nodiscard]] Command info_command() noexcept;
[[nodiscard]] Command analyze_command() noexcept;
[[nodiscard]] Command inspect_command() noexcept;

// `tessil compare [OPTIONS] PATH...`: every pair of submissions ranked.
[[nodiscard]] Command compare_command() noexcept;

}  // namespace tessil::cli
