#include "studio/shell/command_bridge.h"

#include <string>
#include <utility>

#include "studio/shell/bridge_protocol.h"
#include "studio/shell/gobject_ptr.h"
#include "studio/shell/job_pool.h"
#include "studio/shell/shell_config.h"

namespace tessil::studio {
namespace {

// A reply that may outlive the signal: it keeps the message's JSC context,
// since a context of our own would not belong to the page.
class PendingReply {
 public:
  PendingReply(JSCValue* message, WebKitScriptMessageReply* reply)
      : context_(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))),
        reply_(webkit_script_message_reply_ref(reply)) {}
  PendingReply(PendingReply&& other) noexcept
      : context_(std::exchange(other.context_, nullptr)), reply_(std::exchange(other.reply_, nullptr)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  PendingReply& operator=(PendingReply&&) = delete;
  ~PendingReply() {
    if (reply_ != nullptr) webkit_script_message_reply_unref(reply_);
    if (context_ != nullptr) g_object_unref(context_);
  }

  // Settles the call with `envelope`, a JSON object text. It travels as a
  // string: a structured value would be re-serialised on its way to the web
  // process, and the members' order is part of the error contract.
  void send(const std::string& envelope) {
    JSCValue* value = jsc_value_new_string(context_, envelope.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  JSCContext* context_;
  WebKitScriptMessageReply* reply_;
};

std::string fault_envelope(BridgeFault fault) { return failure_envelope(bridge_fault_json(fault)); }

}  // namespace

void CommandBridge::install(WebKitUserContentManager* manager) {
  const std::string handler(kBridgeHandlerName);
  const std::string world(kBridgeWorldName);
  const std::string signal = "script-message-with-reply-received::" + handler;
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, handler.c_str(), world.c_str());

  // Both scripts go to the app page's top frame only, before its scripts.
  const std::string origin_pattern = app_url("/*");
  const gchar* allow_list[] = {origin_pattern.c_str(), nullptr};
  const std::string page(bridge_page_script());
  const std::string relay(bridge_relay_script());
  WebKitUserScript* page_script =
      webkit_user_script_new(page.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  WebKitUserScript* relay_script =
      webkit_user_script_new_for_world(relay.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), allow_list, nullptr);
  webkit_user_content_manager_add_script(manager, relay_script);
  webkit_user_content_manager_add_script(manager, page_script);
  webkit_user_script_unref(relay_script);
  webkit_user_script_unref(page_script);
}

gboolean CommandBridge::on_message(WebKitUserContentManager* /*manager*/, JSCValue* message,
                                   WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<CommandBridge*>(self)->handle(message, reply);
  return TRUE;  // handled: every message is answered exactly once
}

void CommandBridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
  PendingReply pending(message, reply);
  if (!jsc_value_is_string(message)) {
    pending.send(fault_envelope(BridgeFault::BadMessage));
    return;
  }
  GCharPtr text(jsc_value_to_string(message));
  const auto call = parse_bridge_call(text.get());
  if (!call) {
    pending.send(fault_envelope(call.error()));
    return;
  }

  // engine_info and clear_analysis do their work right here; nothing may
  // unwind into WebKit's signal emission.
  app::Dispatch dispatched = app::CommandResult(std::unexpected(app::internal_error()));
  try {
    dispatched = handler_(call->name, call->arguments_json);
  } catch (...) {
    dispatched = app::CommandResult(std::unexpected(app::internal_error()));
  }
  if (const auto* refusal = std::get_if<app::BridgeRefusal>(&dispatched)) {
    pending.send(fault_envelope(bridge_fault_of(*refusal)));
  } else if (const auto* result = std::get_if<app::CommandResult>(&dispatched)) {
    pending.send(envelope_of(*result));
  } else {
    run_blocking(std::get<app::CommandJob>(std::move(dispatched)),
                 [pending = std::make_shared<PendingReply>(std::move(pending))](app::CommandResult outcome) {
                   pending->send(envelope_of(outcome));
                 });
  }
}

}  // namespace tessil::studio
