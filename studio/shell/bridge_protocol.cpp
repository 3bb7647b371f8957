#include "studio/shell/bridge_protocol.h"

#include <nlohmann/json.hpp>

#include "app/commands/json_writer.h"
#include "engine/deployment.h"

namespace tessil::studio {
namespace {

// Two sources at the deployment's limit, every byte written as \u00xx, fit in
// one message with room for the request around them.
static_assert(2 * 6 * tessil::deployment::kMaxSourceBytes + 64 <= kMaxBridgeMessageBytes);

struct FaultText {
  std::string_view code;
  std::string_view message;
};

FaultText text_of(BridgeFault fault) {
  switch (fault) {
    case BridgeFault::UnknownCommand: return {"BRIDGE_UNKNOWN_COMMAND", "The command does not exist."};
    case BridgeFault::BadArguments: return {"BRIDGE_BAD_ARGUMENTS", "The command arguments are invalid."};
    case BridgeFault::BadMessage: return {"BRIDGE_BAD_MESSAGE", "The bridge message is malformed."};
  }
  return {"BRIDGE_BAD_MESSAGE", "The bridge message is malformed."};
}

// Counts the nesting of a message while nlohmann's parser walks it (which it
// does iteratively) and stops the walk at the first level past the limit, so
// no tree deeper than that is ever built, re-serialised or destroyed.
class NestingLimit final : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return enter(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override { return enter(); }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool enter() { return ++depth_ <= kMaxBridgeMessageDepth; }
  bool leave() {
    --depth_;
    return true;
  }
  std::size_t depth_ = 0;
};

// Within the size and depth limits and well-formed JSON; checked before a
// tree is built.
bool within_limits(std::string_view message) {
  if (message.size() > kMaxBridgeMessageBytes) return false;
  NestingLimit limit;
  return nlohmann::json::sax_parse(message, &limit);
}

}  // namespace

std::expected<BridgeCall, BridgeFault> parse_bridge_call(std::string_view message) {
  if (!within_limits(message)) return std::unexpected(BridgeFault::BadMessage);
  // Parsed without exceptions: a hostile page must not be able to unwind us.
  const auto request = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!request.is_object()) return std::unexpected(BridgeFault::BadMessage);
  for (const auto& [key, value] : request.items()) {
    if (key != "name" && key != "args") return std::unexpected(BridgeFault::BadMessage);
  }
  const auto name = request.find("name");
  if (name == request.end() || !name->is_string()) return std::unexpected(BridgeFault::BadMessage);
  const auto args = request.find("args");
  if (args == request.end() || !args->is_object()) return std::unexpected(BridgeFault::BadArguments);
  return BridgeCall{name->get<std::string>(), args->dump()};
}

BridgeFault bridge_fault_of(app::BridgeRefusal refusal) {
  switch (refusal) {
    case app::BridgeRefusal::UnknownCommand: return BridgeFault::UnknownCommand;
    case app::BridgeRefusal::BadArguments: return BridgeFault::BadArguments;
  }
  return BridgeFault::BadMessage;
}

std::string bridge_fault_json(BridgeFault fault) {
  const auto [code, message] = text_of(fault);
  std::string out = R"({"code":)";
  app::append_json_string(out, code);
  out += R"(,"message":)";
  app::append_json_string(out, message);
  out += '}';
  return out;
}

std::string success_envelope(std::string_view result_json) {
  std::string out = R"({"ok":true,"result":)";
  out.append(result_json).append("}");
  return out;
}

std::string failure_envelope(std::string_view error_json) {
  std::string out = R"({"ok":false,"error":)";
  out.append(error_json).append("}");
  return out;
}

std::string envelope_of(const app::CommandResult& result) {
  return result ? success_envelope(*result) : failure_envelope(app::studio_error_json(result.error()));
}

}  // namespace tessil::studio
