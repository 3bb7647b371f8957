// Rows of a CSV file as spreadsheets and course platforms write them
// (RFC 4180): fields separated by commas, a field in double quotes may hold
// commas, line breaks and doubled quotes; CRLF or LF line ends; a UTF-8
// byte-order mark at the start is dropped.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tessil::cli {

struct CsvRow {
  std::uint64_t line = 0;  // where the row begins, from 1
  std::vector<std::string> fields;
};

// The rows with at least one non-empty field; an error names the line of a
// quote left open or a quoted field followed by other characters.
[[nodiscard]] std::expected<std::vector<CsvRow>, std::string> csv_rows(std::string_view text);

}  // namespace tessil::cli
