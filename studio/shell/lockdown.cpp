#include "studio/shell/lockdown.h"

#include "studio/shell/app_origin.h"

namespace tessil::studio {
namespace {

gboolean decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                       gpointer /*data*/) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri != nullptr && is_app_uri(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: webkit_policy_decision_ignore(decision); return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      // A response WebKit cannot show would become a download.
      if (!webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) {
        webkit_policy_decision_ignore(decision);
      } else {
        webkit_policy_decision_use(decision);
      }
      return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open and target=_blank reach here by a different road than
// decide-policy; returning no view refuses both.
GtkWidget* refuse_new_view(WebKitWebView* /*view*/, WebKitNavigationAction* /*action*/, gpointer /*data*/) {
  return nullptr;
}

void refuse_download(WebKitWebContext* /*context*/, WebKitDownload* download, gpointer /*data*/) {
  webkit_download_cancel(download);
}

}  // namespace

void lock_down(WebKitWebContext* context, WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(refuse_new_view), nullptr);
  g_signal_connect(context, "download-started", G_CALLBACK(refuse_download), nullptr);
}

}  // namespace tessil::studio
