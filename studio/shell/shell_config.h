// The shell's configuration: the application's identity, its one window and
// the content security policy of every page it serves. All of it is fixed at
// build time and none of it changes while the program runs.
#pragma once

#include <string>
#include <string_view>

#include "app/startup/version.h"

namespace tessil::studio {

struct AppIdentity {
  std::string_view product_name;
  std::string_view version;
  std::string_view description;
  std::string_view package_name;
  std::string_view author;
  // Reverse-domain identifier; the desktop entry and icon are named after it.
  std::string_view identifier;
};

struct WindowConfig {
  std::string_view label;  // the name the window's capability is granted under
  std::string_view title;
  std::string_view page;  // path of the page in the embedded assets
  int default_width;      // logical pixels
  int default_height;
  int min_width;
  int min_height;
};

// The app origin: every embedded asset is served at kAppScheme://kAppHost/.
inline constexpr std::string_view kAppScheme = "tessil";
inline constexpr std::string_view kAppHost = "app";

inline constexpr AppIdentity kAppIdentity{
    .product_name = "Tessil Studio",
    .version = app::kVersion,
    .description = "Offline native Python source-code similarity analysis",
    .package_name = "tessil-studio",
    .author = "Tessil",
    .identifier = "app.tessil.studio",
};

inline constexpr WindowConfig kMainWindow{
    .label = "main",
    .title = "Tessil Studio / Brevander Engine",
    .page = "/index.html",
    .default_width = 1280,
    .default_height = 850,
    .min_width = 900,
    .min_height = 650,
};

// The production policy, sent with every response of the app scheme. Our
// bridge is a script message handler, not a network origin; the two bridge
// entries of connect-src keep the policy's shape and name a loopback host.
inline constexpr std::string_view kProductionContentSecurityPolicy =
    "default-src 'self'; "
    "script-src 'self'; "
    "style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; "
    "img-src 'self' data: blob:; "
    "worker-src 'self' blob:; "
    "connect-src 'self' ipc: http://bridge.localhost https://bridge.localhost; "
    "object-src 'none'; "
    "base-uri 'none'; "
    "form-action 'none'";

// The address of `path` (which starts with "/") at the app origin, e.g.
// app_url("/index.html") == "tessil://app/index.html".
[[nodiscard]] std::string app_url(std::string_view path);

}  // namespace tessil::studio
