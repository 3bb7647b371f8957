#include "studio/shell/scheme_handler.h"

#include <string>

#include "studio/shell/gobject_ptr.h"
#include "studio/shell/scheme_response.h"
#include "studio/shell/shell_config.h"

namespace tessil::studio {
namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& catalog = *static_cast<const AssetCatalog*>(data);
  const SchemeResponse answer = respond_to(catalog, webkit_uri_scheme_request_get_uri(request));
  const std::string content_type(answer.content_type);
  const std::string policy(answer.content_security_policy);
  const std::string reason(answer.reason);

  // The bytes live as long as the catalog, so the stream borrows them.
  GObjectPtr<GInputStream> body(
      g_memory_input_stream_new_from_data(answer.body.data(), static_cast<gssize>(answer.body.size()), nullptr));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(body.get(), static_cast<gint64>(answer.body.size())));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status), reason.c_str());
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // The header map replaces WebKit's own, so Content-Type goes in it too:
  // without it fetches, style sheets and workers fail their type checks.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AssetCatalog& catalog) {
  const std::string scheme(kAppScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, const_cast<AssetCatalog*>(&catalog), nullptr);
}

}  // namespace tessil::studio
