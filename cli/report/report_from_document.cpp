// tessil_report_from_document DOCUMENT.json REPORT.html: the HTML report of a
// compare document file, for the report's browser tests and benchmarks.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "cli/report/html_report.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tessil_report_from_document DOCUMENT.json REPORT.html\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string document{std::istreambuf_iterator<char>(in), {}};
  if (!in) {
    std::cerr << "cannot read " << argv[1] << '\n';
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (const auto written = tessil::cli::write_html_report(out, document); !written) {
    std::cerr << argv[2] << ": " << tessil::cli::html_report_error_message(written.error()) << '\n';
    return 1;
  }
  return 0;
}
