// The window's embedded files: the interface and its icon, each a directory
// compiled in by tools/embed/embed_files (see tools/embed/embedded_asset.h).
#pragma once

#include "tools/embed/embedded_asset.h"

namespace tessil::studio {

using embed::EmbeddedAsset;
using embed::EmbeddedAssetSet;

// The production interface build, embedded in the program.
[[nodiscard]] EmbeddedAssetSet embedded_ui_assets();

// The default window icon: one asset, "/icon-32.png", 32 x 32 8-bit RGBA.
[[nodiscard]] EmbeddedAssetSet embedded_window_icon();

}  // namespace tessil::studio
