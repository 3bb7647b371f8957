// The seam between `tessil compare` and its self-contained HTML report: the
// compare document (with its `sources`) in, the page out.
#pragma once

#include <expected>
#include <ostream>
#include <string>
#include <string_view>

namespace tessil::cli {

// Writes the report page for `document_json` to `out`; an error is one line
// for the user.
[[nodiscard]] std::expected<void, std::string> write_html_output(std::ostream& out, std::string_view document_json);

// The report page for `document_json` as one text. Memory running out while
// the page is built throws std::bad_alloc, as any other allocation does,
// rather than passing for a failed write.
[[nodiscard]] std::expected<std::string, std::string> html_page(std::string_view document_json);

}  // namespace tessil::cli
