// The report page's script and style sheet, built from ui/report at build
// time and compiled into the program (tools/embed/embed_files).
#pragma once

#include <string_view>

namespace tessil::cli {

// The bundled page script (an immediately invoked function, no imports).
[[nodiscard]] std::string_view report_page_script() noexcept;

// The page's style sheet, screen and print.
[[nodiscard]] std::string_view report_page_style() noexcept;

}  // namespace tessil::cli
