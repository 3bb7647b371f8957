#include "cli/compare/html_output.h"

#include <sstream>

#include "cli/report/html_report.h"

namespace tessil::cli {

std::expected<void, std::string> write_html_output(std::ostream& out, std::string_view document_json) {
  if (auto written = write_html_report(out, document_json); !written) {
    return std::unexpected(std::string(html_report_error_message(written.error())));
  }
  return {};
}

std::expected<std::string, std::string> html_page(std::string_view document_json) {
  std::ostringstream page;
  // A string buffer fails only when it cannot grow; with badbit among the
  // stream's exceptions the std::bad_alloc behind it is thrown on.
  page.exceptions(std::ios::badbit);
  if (auto written = write_html_output(page, document_json); !written) return std::unexpected(written.error());
  return std::move(page).str();
}

}  // namespace tessil::cli
