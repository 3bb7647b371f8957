#include "studio/shell/shell_config.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "studio/shell/gtk_dialog_service.h"

namespace tessil::studio {
namespace {

std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    const auto next = text.find(separator, at);
    parts.push_back(text.substr(at, next - at));
    if (next == std::string_view::npos) return parts;
    at = next + separator.size();
  }
}

TEST(ContentSecurityPolicy, ListsTheDirectivesInOrderWithOnlyLocalSources) {
  struct Directive {
    std::string_view name;
    std::string_view sources;
  };
  constexpr Directive kExpected[] = {
      {"default-src", "'self'"},
      {"script-src", "'self'"},
      {"style-src", "'self' 'unsafe-inline'"},
      {"font-src", "'self' data:"},
      {"img-src", "'self' data: blob:"},
      {"worker-src", "'self' blob:"},
      {"connect-src", "'self' ipc: http://bridge.localhost https://bridge.localhost"},
      {"object-src", "'none'"},
      {"base-uri", "'none'"},
      {"form-action", "'none'"},
  };
  const auto directives = split(kProductionContentSecurityPolicy, "; ");
  ASSERT_EQ(directives.size(), std::size(kExpected));
  for (std::size_t i = 0; i < directives.size(); ++i) {
    SCOPED_TRACE(directives[i]);
    const auto space = directives[i].find(' ');
    ASSERT_NE(space, std::string_view::npos);
    EXPECT_EQ(directives[i].substr(0, space), kExpected[i].name);
    EXPECT_EQ(directives[i].substr(space + 1), kExpected[i].sources);
  }
  // No inline script, no eval, no wildcard host anywhere.
  EXPECT_EQ(kProductionContentSecurityPolicy.find("unsafe-eval"), std::string_view::npos);
  EXPECT_EQ(kProductionContentSecurityPolicy.find('*'), std::string_view::npos);
}

TEST(ShellConfig, AppUrlsLieAtTheAppOrigin) {
  EXPECT_EQ(app_url(kMainWindow.page), "tessil://app/index.html");
  EXPECT_EQ(app_url("/*"), "tessil://app/*");
}

TEST(DialogFilter, ExtensionPatternsIgnoreCase) {
  EXPECT_EQ(extension_pattern("py"), "*.[pP][yY]");
  EXPECT_EQ(extension_pattern("pyw"), "*.[pP][yY][wW]");
  EXPECT_EQ(extension_pattern("json"), "*.[jJ][sS][oO][nN]");
  EXPECT_EQ(extension_pattern("mp4"), "*.[mM][pP]4");
}

}  // namespace
}  // namespace tessil::studio
