// `tessil compare [OPTIONS] PATH...`: every pair of submissions scored by the
// deployed model, ranked, with the evidence behind the listed pairs.
#pragma once

#include <ostream>
#include <span>
#include <string_view>

#include "app/commands/studio_state.h"

namespace tessil::cli {

// The command against an already started studio (the window's start-up
// checks of the model files): exit status 0, 1 when the comparison or its
// output fails (one line on `err`), 2 for a usage error.
[[nodiscard]] int run_compare_command(const app::StudioState& state, std::span<const std::string_view> args,
                                      std::ostream& out, std::ostream& err);

}  // namespace tessil::cli
