#include "cli/compare/html_output.h"

#include "cli/report/html_report.h"

namespace tessil::cli {

std::expected<void, std::string> write_html_output(std::ostream& out, std::string_view document_json) {
  if (auto written = write_html_report(out, document_json); !written) {
    return std::unexpected(std::string(html_report_error_message(written.error())));
  }
  return {};
}

}  // namespace tessil::cli
