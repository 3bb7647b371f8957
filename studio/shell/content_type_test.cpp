#include "studio/shell/content_type.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace tessil::studio {
namespace {

struct TypeCase {
  std::string_view path;
  std::optional<std::string_view> type;
};

constexpr TypeCase kCases[] = {
    {"/index.html", "text/html"},
    {"/assets/index-Bq3x9.js", "text/javascript"},
    {"/assets/editor.worker-Zt1.js", "text/javascript"},
    {"/assets/index-C4a.css", "text/css"},
    {"/tessil_logo_pink.svg", "image/svg+xml"},
    {"/assets/inter-latin-400-normal-Dx4.woff2", "font/woff2"},
    {"/assets/inter-latin-400-normal-Dx4.woff", "font/woff"},
    {"/assets/codicon-B2.ttf", "font/ttf"},
    {"/icon-32.png", "image/png"},
    {"/manifest.json", "application/json"},
    // Anything else has no type and is never served.
    {"/assets/index.mjs", std::nullopt},
    {"/assets/index.JS", std::nullopt},
    {"/index.htm", std::nullopt},
    {"/assets/map.js.map", std::nullopt},
    {"/README", std::nullopt},
    {"/assets/.js", std::nullopt},
    {"/assets.js/readme", std::nullopt},
    {"", std::nullopt},
};

TEST(ContentType, FollowsTheExtensionExactly) {
  for (const auto& [path, type] : kCases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(content_type_for(path), type);
  }
}

}  // namespace
}  // namespace tessil::studio
