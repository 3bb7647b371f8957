// The command bridge's wire protocol between the relay script and the native
// side, and the bridge's own error values.
//
// Request (a JSON text posted by the relay): {"name": string, "args": object}.
// Reply (the JSON text of an envelope, which the page-side invoke() parses
// and unwraps):
//   {"ok":true,"result":<the command's compact JSON result>}
//   {"ok":false,"error":<error object>}
// where the error object is a app::StudioError ({"code":"STUDIO_...","message":...
// [,"upstream_code":...]}) or one of the bridge's own:
//   {"code":"BRIDGE_UNKNOWN_COMMAND","message":"The command does not exist."}
//   {"code":"BRIDGE_BAD_ARGUMENTS","message":"The command arguments are invalid."}
//   {"code":"BRIDGE_BAD_MESSAGE","message":"The bridge message is malformed."}
// The envelope exists because a script message reply can reject only with a
// plain string; an error object has to travel as a resolved value.
#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "app/commands/dispatch.h"

namespace tessil::studio {

// Why the bridge answers a call with its own error instead of a command's.
enum class BridgeFault {
  UnknownCommand,  // the name is none of the commands
  BadArguments,    // the arguments are missing, not an object or of the wrong type
  BadMessage,      // the message itself is not a request
};

// The largest request the commands send is analyze_sources with two
// sources at the 64 KiB limit; JSON.stringify writes a source byte as at most
// six characters (\u00xx for a control character), so it stays below
// 2 * 6 * 65536 + 64 = 786,496 bytes. 1 MiB leaves a third of that again.
inline constexpr std::size_t kMaxBridgeMessageBytes = std::size_t{1} << 20;

// The request object holds the argument object, which holds strings and a
// boolean: a depth of 2. Four times that leaves room for any future argument
// and keeps every walk of the tree shallow.
inline constexpr std::size_t kMaxBridgeMessageDepth = 8;

struct BridgeCall {
  std::string name;
  std::string arguments_json;  // compact JSON text of the argument object
};

// Decodes one request; a pure function of `message`. Which fault when:
// BadMessage for more than kMaxBridgeMessageBytes, for arrays and objects
// nested deeper than kMaxBridgeMessageDepth (refused while the parser walks
// the text, before any tree is built), and for text that is not a JSON
// object with a string "name" and nothing but "name" and "args";
// BadArguments when "args" is absent or not an object.
[[nodiscard]] std::expected<BridgeCall, BridgeFault> parse_bridge_call(std::string_view message);

[[nodiscard]] BridgeFault bridge_fault_of(app::BridgeRefusal refusal);

// The bridge's own error object for `fault` (see above).
[[nodiscard]] std::string bridge_fault_json(BridgeFault fault);

// {"ok":true,"result":...}; `result_json` must be one compact JSON value.
[[nodiscard]] std::string success_envelope(std::string_view result_json);

// {"ok":false,"error":...}; `error_json` must be one JSON object.
[[nodiscard]] std::string failure_envelope(std::string_view error_json);

// The envelope for a finished command: its result, or its app::StudioError.
[[nodiscard]] std::string envelope_of(const app::CommandResult& result);

}  // namespace tessil::studio
