#include "cli/compare/html_output.h"

namespace tessil::cli {

// The report page is built on its own branch of work; until it is part of
// this program, --format html says so instead of writing something else.
bool html_report_available() noexcept { return false; }

std::expected<void, std::string> write_html_output(std::ostream&, std::string_view) {
  return std::unexpected(std::string("the HTML report is not built into this program yet; use --format json"));
}

}  // namespace tessil::cli
