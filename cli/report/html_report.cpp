#include "cli/report/html_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/report/report_page.h"
#include "engine/sha256.h"
#include "engine/utf8.h"

namespace tessil::cli {
namespace {

constexpr std::string_view kDocumentElementId = "tessil-compare-document";

std::string base64(const Digest& digest) {
  constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < digest.size(); i += 3) {
    const std::size_t left = digest.size() - i;
    std::uint32_t group = std::uint32_t{digest[i]} << 16;
    if (left > 1) group |= std::uint32_t{digest[i + 1]} << 8;
    if (left > 2) group |= digest[i + 2];
    text += kAlphabet[(group >> 18) & 63];
    text += kAlphabet[(group >> 12) & 63];
    text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
    text += left > 2 ? kAlphabet[group & 63] : '=';
  }
  return text;
}

std::string hash_source(std::string_view text) { return "'sha256-" + base64(sha256(text)) + "'"; }

struct Escape {
  std::string_view text;  // what the page gets instead
  std::size_t bytes;      // of the input it stands for; 0 when the byte stays
};

// The escape of the character that `rest` starts with.
Escape escape_of(std::string_view rest) {
  switch (rest.front()) {
    case '<': return {"\\u003c", 1};
    case '>': return {"\\u003e", 1};
    case '&': return {"\\u0026", 1};
    default: break;
  }
  // U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR are E2 80 A8 and E2 80 A9.
  if (rest.starts_with("\xE2\x80\xA8")) return {"\\u2028", 3};
  if (rest.starts_with("\xE2\x80\xA9")) return {"\\u2029", 3};
  return {"", 0};
}

// Writes `json` with its markup characters and line separators escaped, in
// runs, so a large document is never copied whole.
void write_escaped_json(std::ostream& out, std::string_view json) {
  while (!json.empty()) {
    const std::size_t special = std::min(json.find_first_of("<>&\xE2"), json.size());
    out.write(json.data(), static_cast<std::streamsize>(special));
    json.remove_prefix(special);
    if (json.empty()) return;
    const Escape escape = escape_of(json);
    if (escape.bytes == 0) {
      out.put(json.front());
      json.remove_prefix(1);
    } else {
      out << escape.text;
      json.remove_prefix(escape.bytes);
    }
  }
}

// A JSON object, and nothing else: the page can only start from one.
bool is_json_object(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && text[first] == '{' && nlohmann::json::accept(text);
}

}  // namespace

std::string_view html_report_error_message(HtmlReportError error) noexcept {
  switch (error) {
    case HtmlReportError::kNotADocument: return "the compare document is not a JSON object";
    case HtmlReportError::kWriteFailed: return "the report could not be written";
  }
  return "unknown report error";
}

std::string escape_json_for_html(std::string_view json) {
  std::ostringstream escaped;
  write_escaped_json(escaped, json);
  return std::move(escaped).str();
}

std::string report_content_security_policy(std::string_view script, std::string_view style) {
  return "default-src 'none'; script-src " + hash_source(script) + "; style-src " + hash_source(style) +
         "; base-uri 'none'; form-action 'none'";
}

std::expected<void, HtmlReportError> write_html_report(std::ostream& out, std::string_view document_json) {
  // A file name need not be UTF-8 (sources always are); the copy is made
  // only for a document that carries such a name.
  std::string repaired;
  if (check_utf8(document_json)) {
    repaired = with_replacement_characters(document_json);
    document_json = repaired;
  }
  if (!is_json_object(document_json)) return std::unexpected(HtmlReportError::kNotADocument);
  const std::string_view script = report_page_script();
  const std::string_view style = report_page_style();
  out << "<!DOCTYPE html>\n"
         "<html lang=\"en\">\n"
         "<head>\n"
         "<meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\""
      << report_content_security_policy(script, style)
      << "\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>Tessil comparison report</title>\n"
         "<style>"
      << style
      << "</style>\n"
         "</head>\n"
         "<body>\n"
         "<noscript><p>This report needs JavaScript to show its pages; the data is inside this file.</p></noscript>\n"
         "<div id=\"app\"></div>\n"
         "<template id=\""
      << kDocumentElementId << "\">";
  write_escaped_json(out, document_json);
  out << "</template>\n"
         "<script>"
      << script
      << "</script>\n"
         "</body>\n"
         "</html>\n";
  out.flush();
  if (!out) return std::unexpected(HtmlReportError::kWriteFailed);
  return {};
}

}  // namespace tessil::cli
