// End-to-end test builds only (TESSIL_AUTOMATION): lets WebKitWebDriver
// drive the real window. The installed program is never built with it.
//
// WebKitWebDriver starts the program from the session capabilities
//   {"browserName": "tessil-studio",
//    "webkitgtk:browserOptions": {"binary": PATH, "args": ["--automation"]}}
// and the program answers the session with its one view.
#pragma once

#include <string_view>

#include "studio/shell/shell.h"

namespace tessil::studio {

// The browser name a WebDriver session must ask for.
inline constexpr std::string_view kAutomationBrowserName = "tessil-studio";

// The hook for ShellBuilder::automation.
[[nodiscard]] AutomationHook webdriver_automation();

}  // namespace tessil::studio
