#include "studio/shell/app_origin.h"

#include <glib.h>

#include "studio/shell/shell_config.h"

namespace tessil::studio {

std::optional<std::string> app_path_of(std::string_view uri) {
  const std::string text(uri);
  // ENCODED keeps percent escapes as they are: the allow-list compares the
  // path byte for byte, so an escaped name simply matches nothing.
  // Dot segments are resolved by the parser, as WebKit resolves them.
  GUri* parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
  if (parsed == nullptr) return std::nullopt;

  std::optional<std::string> path;
  const char* scheme = g_uri_get_scheme(parsed);
  const char* host = g_uri_get_host(parsed);
  if (scheme != nullptr && host != nullptr && g_ascii_strcasecmp(scheme, kAppScheme.data()) == 0 && kAppHost == host &&
      g_uri_get_userinfo(parsed) == nullptr && g_uri_get_port(parsed) == -1) {
    const std::string_view raw = g_uri_get_path(parsed);
    path = raw.empty() ? std::string("/") : std::string(raw);
  }
  g_uri_unref(parsed);
  return path;
}

}  // namespace tessil::studio
