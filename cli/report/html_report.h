// The self-contained HTML report of `tessil compare`: one file holding the
// compare document as data and the report page's own script and style, so it
// opens from disk in any current browser and can be handed on as it is.
//
// Nothing in the page is fetched. A Content-Security-Policy meta element
// allows no source of any kind (`default-src 'none'`) besides the one inline
// script and the one inline style, each named by its SHA-256 hash. The
// document travels as the text of a <template> element (inert, never shown,
// and parsed at the speed of ordinary text, where a script element's text is
// several times slower in some engines), escaped so that no text of it (a
// source, a file name) can ever become markup.
//
//   std::string document = ...;  // the compare document with its `sources`
//   if (auto written = write_html_report(out, document); !written)
//     err << html_report_error_message(written.error()) << '\n';
#pragma once

#include <expected>
#include <ostream>
#include <string>
#include <string_view>

namespace tessil::cli {

enum class HtmlReportError {
  kNotADocument,  // the text is not one JSON object
  kWriteFailed,   // the stream failed while the page was written
};

// One line for the user, e.g. "the report could not be written".
[[nodiscard]] std::string_view html_report_error_message(HtmlReportError error) noexcept;

// Writes the page for `document_json`, the compare document as JSON text
// (compact or indented). Bytes that are not UTF-8 (a file name may hold
// them) are shown as U+FFFD, one for each maximal ill-formed subpart, as the
// studio shows such a name. Which error when:
//   kNotADocument  the text is not a well-formed JSON object; nothing is written;
//   kWriteFailed   `out` went bad while writing or flushing; part of the page
//                  may have been written.
[[nodiscard]] std::expected<void, HtmlReportError> write_html_report(std::ostream& out, std::string_view document_json);

// The JSON text made inert as the text of an HTML element: every '<', '>'
// and '&' becomes its \u escape (no tag, end tag, comment or character
// reference can start), and so do U+2028 and U+2029. In JSON these can only
// stand inside strings, where the escape means the same character, so the
// page reads back exactly the document it was given.
[[nodiscard]] std::string escape_json_for_html(std::string_view json);

// The policy the page carries: nothing allowed but the given inline script
// and style, each by its hash ('sha256-' and the base64 of the digest).
[[nodiscard]] std::string report_content_security_policy(std::string_view script, std::string_view style);

}  // namespace tessil::cli
