#include "studio/shell/bridge_protocol.h"

#include <pthread.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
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

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string with_args(std::string_view args) {
  return R"({"name":"analyze_sources","args":)" + std::string(args) + "}";
}

// Runs `work` on a thread with a 256 KiB stack: a walk whose recursion the
// message controls would overflow it long before the limits below.
void on_small_stack(const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(::pthread_attr_init(&attributes), 0);
  ASSERT_EQ(::pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  auto body = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(::pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work)), 0);
  ::pthread_join(thread, nullptr);
  ::pthread_attr_destroy(&attributes);
}

TEST(BridgeProtocol, TheLargestRequestOfTheCommandsFits) {
  // Two sources at the limit, every byte a control character: the most text
  // JSON.stringify can make of them.
  std::string source;
  for (int i = 0; i < 65536; ++i) source += "\\u0001";
  const std::string message = with_args(R"({"sourceA":")" + source + R"(","sourceB":")" + source + R"("})");
  ASSERT_LT(message.size(), kMaxBridgeMessageBytes);
  const auto call = parse_bridge_call(message);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->arguments_json.size(), 2 * 65536 * 6 + 27);
}

TEST(BridgeProtocol, MessagesPastTheSizeOrDepthLimitAreMalformed) {
  const auto padded = [](std::size_t size) {
    const std::string frame = with_args(R"({"sourceA":"","sourceB":""})");
    std::string message = with_args(R"({"sourceA":")" + std::string(size - frame.size(), 'x') + R"(","sourceB":""})");
    return message;
  };
  EXPECT_TRUE(parse_bridge_call(padded(kMaxBridgeMessageBytes)));
  EXPECT_EQ(parse_bridge_call(padded(kMaxBridgeMessageBytes + 1)).error(), BridgeFault::BadMessage);

  // The request and the argument object are two levels of the limit.
  const std::string at_limit = with_args(R"({"sourceA":)" + nested(kMaxBridgeMessageDepth - 2) + "}");
  EXPECT_TRUE(parse_bridge_call(at_limit));
  const std::string past_limit = with_args(R"({"sourceA":)" + nested(kMaxBridgeMessageDepth - 1) + "}");
  EXPECT_EQ(parse_bridge_call(past_limit).error(), BridgeFault::BadMessage);
}

TEST(BridgeProtocol, DeepMessagesAreRefusedWithoutDeepRecursion) {
  on_small_stack([] {
    const std::string hostile[] = {
        nested(75000),                                      // 150 KB of arrays
        with_args(R"({"sourceA":)" + nested(75000) + "}"),  // the same inside the arguments
        std::string(500000, '['),                           // never closed
        std::string(250000, '{'),
    };
    for (const std::string& message : hostile) {
      SCOPED_TRACE(message.substr(0, 40));
      const auto call = parse_bridge_call(message);
      ASSERT_FALSE(call);
      EXPECT_EQ(call.error(), BridgeFault::BadMessage);
    }
  });
}

TEST(BridgeProtocol, OwnErrorsAreCodeAndMessageOutsideTheStudioCodes) {
  EXPECT_EQ(bridge_fault_json(BridgeFault::UnknownCommand),
            R"({"code":"BRIDGE_UNKNOWN_COMMAND","message":"The command does not exist."})");
  EXPECT_EQ(bridge_fault_json(BridgeFault::BadArguments),
            R"({"code":"BRIDGE_BAD_ARGUMENTS","message":"The command arguments are invalid."})");
  EXPECT_EQ(bridge_fault_json(BridgeFault::BadMessage),
            R"({"code":"BRIDGE_BAD_MESSAGE","message":"The bridge message is malformed."})");
  EXPECT_EQ(bridge_fault_of(app::BridgeRefusal::UnknownCommand), BridgeFault::UnknownCommand);
  EXPECT_EQ(bridge_fault_of(app::BridgeRefusal::BadArguments), BridgeFault::BadArguments);
}

TEST(BridgeProtocol, EnvelopesCarryTheResultOrTheErrorUnchanged) {
  EXPECT_EQ(envelope_of(app::CommandResult(std::string("null"))), R"({"ok":true,"result":null})");
  EXPECT_EQ(envelope_of(app::CommandResult(std::string(R"({"schema_version":1})"))),
            R"({"ok":true,"result":{"schema_version":1}})");
  EXPECT_EQ(envelope_of(app::CommandResult(std::unexpected(app::StudioError::of(app::StudioFailure::Busy)))),
            R"({"ok":false,"error":{"code":"STUDIO_BUSY","message":"An analysis operation is already running."}})");
  EXPECT_EQ(envelope_of(app::CommandResult(std::unexpected(
                app::StudioError::with_upstream(app::StudioFailure::EngineExecution, "ENGINE_INFERENCE")))),
            R"({"ok":false,"error":{"code":"STUDIO_ENGINE_FAILURE","message":"Native model execution failed.",)"
            R"("upstream_code":"ENGINE_INFERENCE"}})");
  EXPECT_EQ(failure_envelope(bridge_fault_json(BridgeFault::UnknownCommand)),
            R"({"ok":false,"error":{"code":"BRIDGE_UNKNOWN_COMMAND","message":"The command does not exist."}})");
}

}  // namespace
}  // namespace tessil::studio
