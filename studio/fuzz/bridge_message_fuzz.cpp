// Fuzz target: one bridge message from a hostile page, through the bridge's
// decoding and the command dispatch of a studio without a model (start-up
// found no resources), each job run where the pool would run it. An accepted
// request decodes the same when written again from what was decoded (unless
// the rewriting outgrows the message limit: 1e9 comes back as 1000000000.0),
// and the envelope every call is answered with is one JSON object.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <variant>

#include "app/commands/dispatch.h"
#include "app/commands/json_writer.h"
#include "app/startup/startup.h"
#include "engine/fuzz/fuzz_check.h"
#include "studio/shell/bridge_protocol.h"

namespace tessil::fuzz {
namespace {

using namespace studio;

void require(bool condition, const char* what) { fuzz::require(condition, "bridge message", what); }

// Every dialog is cancelled: no file is ever read or written.
class CancellingDialogs final : public app::DialogService {
 public:
  std::optional<std::filesystem::path> choose_open(const app::FileDialogRequest&) override { return std::nullopt; }
  std::optional<std::filesystem::path> choose_save(const app::FileDialogRequest&) override { return std::nullopt; }
};

std::string request_text(const BridgeCall& call) {
  std::string text = R"({"name":)";
  app::append_json_string(text, call.name);
  return text.append(R"(,"args":)").append(call.arguments_json).append("}");
}

std::string answer(const BridgeCall& call) {
  static const auto state = app::start_up(std::nullopt);
  static const auto dialogs = std::make_shared<CancellingDialogs>();
  app::Dispatch dispatched = app::dispatch(call.name, call.arguments_json, state, dialogs);
  if (const auto* refusal = std::get_if<app::BridgeRefusal>(&dispatched)) {
    return failure_envelope(bridge_fault_json(bridge_fault_of(*refusal)));
  }
  if (const auto* result = std::get_if<app::CommandResult>(&dispatched)) return envelope_of(*result);
  return envelope_of(std::get<app::CommandJob>(dispatched)());
}

}  // namespace
}  // namespace tessil::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tessil::fuzz;
  const std::string_view message(reinterpret_cast<const char*>(data), size);
  const auto call = tessil::studio::parse_bridge_call(message);
  if (!call) {
    require(!tessil::studio::bridge_fault_json(call.error()).empty(), "a fault without its error object");
    return 0;
  }
  const auto arguments = nlohmann::json::parse(call->arguments_json, nullptr, /*allow_exceptions=*/false);
  require(arguments.is_object(), "decoded arguments are not one JSON object");
  const std::string rewritten = request_text(*call);
  if (rewritten.size() <= tessil::studio::kMaxBridgeMessageBytes) {
    const auto again = tessil::studio::parse_bridge_call(rewritten);
    require(again.has_value(), "a decoded request, written again, is refused");
    require(again->name == call->name && again->arguments_json == call->arguments_json,
            "a decoded request, written again, decodes otherwise");
  }
  const auto envelope = nlohmann::json::parse(answer(*call), nullptr, /*allow_exceptions=*/false);
  require(envelope.is_object() && envelope.contains("ok"), "the answer is not an envelope");
  return 0;
}
