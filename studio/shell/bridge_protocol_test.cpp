#include "studio/shell/bridge_protocol.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tessil::studio {
namespace {

TEST(BridgeProtocol, DecodesARequestIntoNameAndArgumentText) {
  const auto call = parse_bridge_call(R"({"name":"analyze_sources","args":{"sourceA":"a\u00e9","sourceB":"x = 1\n"}})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name, "analyze_sources");
  EXPECT_EQ(call->arguments_json, "{\"sourceA\":\"a\xC3\xA9\",\"sourceB\":\"x = 1\\n\"}");

  const auto empty = parse_bridge_call(R"({"args":{},"name":"engine_info"})");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->name, "engine_info");
  EXPECT_EQ(empty->arguments_json, "{}");
}

TEST(BridgeProtocol, RefusesMalformedRequestsWithTheRightFault) {
  struct Case {
    std::string_view message;
    BridgeFault fault;
  };
  constexpr Case kCases[] = {
      {"", BridgeFault::BadMessage},
      {"not json", BridgeFault::BadMessage},
      {R"("engine_info")", BridgeFault::BadMessage},
      {R"(["engine_info",{}])", BridgeFault::BadMessage},
      {R"({"args":{}})", BridgeFault::BadMessage},
      {R"({"name":7,"args":{}})", BridgeFault::BadMessage},
      {R"({"name":null,"args":{}})", BridgeFault::BadMessage},
      {R"({"name":"engine_info","args":{},"id":1})", BridgeFault::BadMessage},
      {R"({"name":"engine_info","args":{}} trailing)", BridgeFault::BadMessage},
      {R"({"name":"engine_info","args":{"s":"\udc00"}})", BridgeFault::BadMessage},
      {R"({"name":"engine_info"})", BridgeFault::BadArguments},
      {R"({"name":"engine_info","args":null})", BridgeFault::BadArguments},
      {R"({"name":"engine_info","args":[]})", BridgeFault::BadArguments},
      {R"({"name":"engine_info","args":"{}"})", BridgeFault::BadArguments},
  };
  for (const auto& [message, fault] : kCases) {
    SCOPED_TRACE(message);
    const auto call = parse_bridge_call(message);
    ASSERT_FALSE(call);
    EXPECT_EQ(call.error(), fault);
  }
}

TEST(BridgeProtocol, OwnErrorsAreCodeAndMessageOutsideTheStudioCodes) {
  EXPECT_EQ(bridge_fault_json(BridgeFault::UnknownCommand),
            R"({"code":"BRIDGE_UNKNOWN_COMMAND","message":"The command does not exist."})");
  EXPECT_EQ(bridge_fault_json(BridgeFault::BadArguments),
            R"({"code":"BRIDGE_BAD_ARGUMENTS","message":"The command arguments are invalid."})");
  EXPECT_EQ(bridge_fault_json(BridgeFault::BadMessage),
            R"({"code":"BRIDGE_BAD_MESSAGE","message":"The bridge message is malformed."})");
  EXPECT_EQ(bridge_fault_of(BridgeRefusal::UnknownCommand), BridgeFault::UnknownCommand);
  EXPECT_EQ(bridge_fault_of(BridgeRefusal::BadArguments), BridgeFault::BadArguments);
}

TEST(BridgeProtocol, EnvelopesCarryTheResultOrTheErrorUnchanged) {
  EXPECT_EQ(envelope_of(CommandResult(std::string("null"))), R"({"ok":true,"result":null})");
  EXPECT_EQ(envelope_of(CommandResult(std::string(R"({"schema_version":1})"))),
            R"({"ok":true,"result":{"schema_version":1}})");
  EXPECT_EQ(envelope_of(CommandResult(std::unexpected(StudioError::of(StudioFailure::Busy)))),
            R"({"ok":false,"error":{"code":"STUDIO_BUSY","message":"An analysis operation is already running."}})");
  EXPECT_EQ(envelope_of(CommandResult(
                std::unexpected(StudioError::with_upstream(StudioFailure::EngineExecution, "ENGINE_INFERENCE")))),
            R"({"ok":false,"error":{"code":"STUDIO_ENGINE_FAILURE","message":"Native model execution failed.",)"
            R"("upstream_code":"ENGINE_INFERENCE"}})");
  EXPECT_EQ(failure_envelope(bridge_fault_json(BridgeFault::UnknownCommand)),
            R"({"ok":false,"error":{"code":"BRIDGE_UNKNOWN_COMMAND","message":"The command does not exist."}})");
}

}  // namespace
}  // namespace tessil::studio
