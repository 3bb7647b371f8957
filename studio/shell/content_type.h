// The content type the app scheme sends for an embedded asset, chosen by the
// extension of its path. WebKit checks these strictly (a module script must
// come as text/javascript), so an asset of any other extension fails the
// test of what the program embeds (embedded_assets_test.cpp) and is never
// served with a guessed type.
#pragma once

#include <optional>
#include <string_view>

namespace tessil::studio {

// The content type for `path`'s extension (html, js, css, svg, woff2, woff,
// ttf, png, json; matched exactly, lower case), or nothing.
// Example: content_type_for("/assets/index-3f2a.js") == "text/javascript".
[[nodiscard]] std::optional<std::string_view> content_type_for(std::string_view path);

}  // namespace tessil::studio
