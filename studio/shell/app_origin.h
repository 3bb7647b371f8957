// The app origin, tessil://app: the only place the window's page may come
// from, the only origin whose requests the app scheme answers, and the only
// page the command bridge listens to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessil::studio {

// The path of `uri` when it lies at the app origin: scheme "tessil" and host
// "app" exactly, no user information, no port. The path is returned without
// query or fragment, normalised as URL parsing does (dot segments resolved,
// never above "/"; escapes of unreserved characters decoded; other escapes
// left as they are); an empty path is "/". Anything else, an unparsable address included, gives
// nothing.
// Example: app_path_of("tessil://app/assets/a.js?v=1") == "/assets/a.js".
[[nodiscard]] std::optional<std::string> app_path_of(std::string_view uri);

// Whether the web view may navigate to `uri`: only within the app origin.
[[nodiscard]] inline bool is_app_uri(std::string_view uri) { return app_path_of(uri).has_value(); }

}  // namespace tessil::studio
