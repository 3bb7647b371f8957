#include "studio/shell/app_origin.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace tessil::studio {
namespace {

struct OriginCase {
  std::string_view uri;
  std::optional<std::string_view> path;
};

constexpr OriginCase kCases[] = {
    {"tessil://app/index.html", "/index.html"},
    {"tessil://app/assets/index-a1.js?v=2#top", "/assets/index-a1.js"},
    {"tessil://app", "/"},
    {"TESSIL://app/index.html", "/index.html"},
    // Dot segments resolve as in any URL and never climb above the root;
    // an escaped slash stays escaped and so matches no embedded name.
    {"tessil://app/assets/%2e%2e/index.html", "/index.html"},
    {"tessil://app/../../etc/passwd", "/etc/passwd"},
    {"tessil://app/assets%2Findex.html", "/assets%2Findex.html"},
    // Another host, a port, user information, another scheme: not the app.
    {"tessil://APP/index.html", std::nullopt},
    {"tessil://app.evil/index.html", std::nullopt},
    {"tessil://evil/index.html", std::nullopt},
    {"tessil://app:8080/index.html", std::nullopt},
    {"tessil://user@app/index.html", std::nullopt},
    {"tessil:///index.html", std::nullopt},
    {"tessil:app/index.html", std::nullopt},
    {"https://app/index.html", std::nullopt},
    {"http://localhost:5173/", std::nullopt},
    {"file:///etc/passwd", std::nullopt},
    {"about:blank", std::nullopt},
    {"javascript:alert(1)", std::nullopt},
    {"data:text/html,<p>x</p>", std::nullopt},
    {"not a uri", std::nullopt},
    {"", std::nullopt},
};

TEST(AppOrigin, AcceptsOnlyTheAppSchemeAndHost) {
  for (const auto& [uri, path] : kCases) {
    SCOPED_TRACE(uri);
    const auto got = app_path_of(uri);
    ASSERT_EQ(got.has_value(), path.has_value());
    if (path) {
      EXPECT_EQ(*got, *path);
    }
    EXPECT_EQ(is_app_uri(uri), path.has_value());
  }
}

}  // namespace
}  // namespace tessil::studio
