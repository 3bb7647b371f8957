// Keeps the window on the app: navigation only within the app origin, no new
// windows, no downloads.
#pragma once

#include <webkit2/webkit2.h>

namespace tessil::studio {

// Connects the refusals to `view` and its `context`. Main thread only.
void lock_down(WebKitWebContext* context, WebKitWebView* view);

}  // namespace tessil::studio
