// The app scheme inside WebKit: every request for tessil://... is answered
// from the embedded assets through respond_to(), exactly once.
#pragma once

#include <webkit2/webkit2.h>

#include "studio/shell/asset_catalog.h"

namespace tessil::studio {

// Registers the app scheme on `context`. `catalog` must outlive the context.
void register_app_scheme(WebKitWebContext* context, const AssetCatalog& catalog);

}  // namespace tessil::studio
