// The bridge's view of the seven commands: find a command by name, decode its
// arguments, and either answer at once (main-thread commands) or hand back
// one job for the blocking pool.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "app/commands/dialog_service.h"
#include "app/commands/studio_error.h"
#include "app/commands/studio_state.h"

namespace tessil::app {

// A finished command: the compact JSON text of its result, or its error.
using CommandResult = std::expected<std::string, StudioError>;

// Work for the blocking pool. It may throw; the pool turns an escaped
// exception into STUDIO_INTERNAL (the lock guard poisons itself on unwind).
using CommandJob = std::function<CommandResult()>;

// Why the bridge itself refuses a call (its own error value, not a StudioError).
enum class BridgeRefusal { UnknownCommand, BadArguments };

using Dispatch = std::variant<BridgeRefusal, CommandResult, CommandJob>;

// Called on the main thread for every bridge message. `arguments_json` is the
// JSON text of the argument object. engine_info and clear_analysis answer
// with a CommandResult; the other five return a CommandJob that holds its own
// references to `state` and `dialogs`.
[[nodiscard]] Dispatch dispatch(std::string_view name, std::string_view arguments_json,
                                std::shared_ptr<StudioState> state, std::shared_ptr<DialogService> dialogs);

}  // namespace tessil::app
