#include "studio/shell/automation.h"

#include <string>

#include "studio/shell/shell_config.h"

namespace tessil::studio {
namespace {

struct Automated {
  WebKitWebView* view;
  GtkWindow* window;
};

WebKitWebView* hand_over_view(WebKitAutomationSession* /*session*/, gpointer data) {
  // The one window is the only browsing context a session ever gets.
  return static_cast<Automated*>(data)->view;
}

void on_automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session, gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kAutomationBrowserName).c_str());
  webkit_application_info_set_version(info, 0, 1, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_over_view), data);
}

void on_view_close(WebKitWebView* /*view*/, gpointer data) {
  gtk_widget_destroy(GTK_WIDGET(static_cast<Automated*>(data)->window));
}

}  // namespace

AutomationHook webdriver_automation() {
  return [](WebKitWebContext* context, WebKitWebView* view, GtkWindow* window) {
    // Lives as long as the process: the signals may fire until it ends.
    auto* automated = new Automated{view, window};
    g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), automated);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), automated);
  };
}

}  // namespace tessil::studio
