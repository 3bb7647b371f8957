// CommandBridge: the native end of invoke(). It registers the script message
// handler in the shell's isolated world, decodes each request, hands it to
// the command handler, and answers with one envelope (bridge_protocol.h):
// at once for a main-thread command or a refusal, after the job for a
// blocking one.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string_view>

#include "app/commands/dispatch.h"

namespace tessil::studio {

// Name of the message handler, and of the script world it lives in.
inline constexpr std::string_view kBridgeHandlerName = "tessil";
inline constexpr std::string_view kBridgeWorldName = "tessil-bridge";

using BridgeHandler = std::function<app::Dispatch(std::string_view name, std::string_view arguments_json)>;

class CommandBridge {
 public:
  explicit CommandBridge(BridgeHandler handler) : handler_(std::move(handler)) {}
  CommandBridge(const CommandBridge&) = delete;
  CommandBridge& operator=(const CommandBridge&) = delete;

  // Registers the handler and injects the two bridge scripts into `manager`.
  // The bridge must outlive `manager`. Main thread only.
  void install(WebKitUserContentManager* manager);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self);
  void handle(JSCValue* message, WebKitScriptMessageReply* reply);

  BridgeHandler handler_;
};

// The page-side and relay scripts (bridge_page.js, bridge_relay.js).
[[nodiscard]] std::string_view bridge_page_script() noexcept;
[[nodiscard]] std::string_view bridge_relay_script() noexcept;

}  // namespace tessil::studio
