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

}  // namespace tessil::cli
