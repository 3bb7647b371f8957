// The sample files of embed_files_test, as the tool compiles them in
// (tools/embed/CMakeLists.txt).
#pragma once

#include <string_view>

#include "tools/embed/embedded_asset.h"

namespace tessil::embed::samples {

[[nodiscard]] std::string_view bytes() noexcept;   // testdata/strings/bytes.bin: every byte value, a NUL inside
[[nodiscard]] std::string_view empty() noexcept;   // testdata/strings/empty.txt
[[nodiscard]] std::string_view quotes() noexcept;  // testdata/strings/quotes.txt: quotes and backslashes

[[nodiscard]] EmbeddedAssetSet assets();  // testdata/assets

}  // namespace tessil::embed::samples
