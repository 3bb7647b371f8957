#include "cli/report/html_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "cli/report/report_page.h"

namespace tessil::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A document whose texts try every way out of the data element.
const std::string kHostileDocument =
    R"({"kind":"tessil-compare","files":[{"path":"</template></script><img src=x onerror=alert(1)>.py"}],)"
    R"("sources":{"0":"a = '<!-- & -->'\u2028# \u2029 \u2027 é\n</SCRIPT >"}})";

// The text between `open` and the next `close` after it, or "" if absent.
std::string between(const std::string& text, std::string_view open, std::string_view close, std::size_t from = 0) {
  const auto start = text.find(open, from);
  if (start == std::string::npos) return "";
  const auto end = text.find(close, start + open.size());
  return end == std::string::npos ? "" : text.substr(start + open.size(), end - start - open.size());
}

std::size_t count(const std::string& text, std::string_view needle) {
  std::size_t n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(EscapeJsonForHtml, EscapesMarkupCharactersAndLineSeparatorsOnly) {
  struct Row {
    std::string_view json;
    std::string_view escaped;
  };
  const Row rows[] = {
      {R"("</template>")", R"("\u003c/template\u003e")"},
      {R"("a&b")", R"("a\u0026b")"},
      {"\"\xE2\x80\xA8\xE2\x80\xA9\"", R"("\u2028\u2029")"},
      {"\"\xE2\x80\xA7 \xC3\xA9 \xE2\x80\"", "\"\xE2\x80\xA7 \xC3\xA9 \xE2\x80\""},  // neighbours stay
      {R"({"k":[1,2.5,null]})", R"({"k":[1,2.5,null]})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    EXPECT_EQ(escape_json_for_html(row.json), row.escaped);
  }
}

TEST(EscapeJsonForHtml, ReadsBackAsTheSameDocument) {
  const std::string escaped = escape_json_for_html(kHostileDocument);
  EXPECT_EQ(nlohmann::json::parse(escaped), nlohmann::json::parse(kHostileDocument));
  EXPECT_EQ(escaped.find_first_of("<>&"), std::string::npos);
}

TEST(WriteHtmlReport, WritesOnePageWhoseOnlyScriptAndStyleAreAllowedByHash) {
  std::ostringstream out;
  ASSERT_TRUE(write_html_report(out, kHostileDocument).has_value());
  const std::string page = out.str();

  // The page's own script and style, exactly as compiled in, and the
  // policy that names them, before either of them.
  const std::string style = between(page, "<style>", "</style>");
  const std::string script = between(page, "<script>", "</script>");
  EXPECT_EQ(style, report_page_style());
  EXPECT_EQ(script, report_page_script());
  const std::string policy = between(page, "http-equiv=\"Content-Security-Policy\" content=\"", "\"");
  EXPECT_EQ(policy, report_content_security_policy(script, style));
  EXPECT_THAT(policy, HasSubstr("default-src 'none'; script-src 'sha256-"));
  EXPECT_LT(page.find("Content-Security-Policy"), page.find("<style>"));

  // One script, one style and the data's template: nothing of the document's.
  EXPECT_EQ(count(page, "<script"), 1u);
  EXPECT_EQ(count(page, "</script"), 1u);
  EXPECT_EQ(count(page, "<style"), 1u);
  EXPECT_EQ(count(page, "<template"), 1u);
  EXPECT_EQ(count(page, "</template"), 1u);
  EXPECT_THAT(page, Not(HasSubstr("<img")));

  const std::string data = between(page, "<template id=\"tessil-compare-document\">", "</template>");
  EXPECT_EQ(nlohmann::json::parse(data), nlohmann::json::parse(kHostileDocument));
}

TEST(ReportContentSecurityPolicy, NamesEachInlineTextByTheBase64OfItsSha256) {
  // SHA-256 of "" and of "abc", in base64 as browsers compare them.
  EXPECT_EQ(report_content_security_policy("", "abc"),
            "default-src 'none'; script-src 'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='; "
            "style-src 'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='; base-uri 'none'; form-action 'none'");
}

TEST(WriteHtmlReport, NamesNothingToFetch) {
  std::ostringstream out;
  ASSERT_TRUE(write_html_report(out, "{}").has_value());
  const std::string page = out.str();
  const std::string svg_namespace = "http://www.w3.org/2000/svg";
  for (auto at = page.find("://"); at != std::string::npos; at = page.find("://", at + 1)) {
    const auto scheme = page.find_last_not_of("abcdefghijklmnopqrstuvwxyz", at - 1);
    EXPECT_EQ(page.substr(scheme + 1, svg_namespace.size()), svg_namespace);
  }
  EXPECT_THAT(page, Not(HasSubstr("url(")));
  EXPECT_THAT(page, Not(HasSubstr("@import")));
}

TEST(WriteHtmlReport, ShowsBytesThatAreNotUtf8AsReplacementCharacters) {
  // A path of a file system that is not UTF-8: Latin-1 é, a lone continuation byte, a truncated sequence.
  std::ostringstream out;
  ASSERT_TRUE(write_html_report(out, "{\"files\":[{\"path\":\"caf\xE9 \x80 x\xE2\x82.py\"}]}").has_value());
  const std::string data = between(out.str(), "<template id=\"tessil-compare-document\">", "</template>");
  EXPECT_EQ(nlohmann::json::parse(data)["files"][0]["path"], "caf\uFFFD \uFFFD x\uFFFD.py");
}

TEST(WriteHtmlReport, RefusesTextThatIsNotOneJsonObject) {
  for (const std::string_view text : {"", "  ", "[1]", "\"text\"", "{", "{} {}", "{\"a\":1,}"}) {
    SCOPED_TRACE(text);
    std::ostringstream out;
    const auto written = write_html_report(out, text);
    ASSERT_FALSE(written.has_value());
    EXPECT_EQ(written.error(), HtmlReportError::kNotADocument);
    EXPECT_EQ(out.str(), "");
  }
}

TEST(WriteHtmlReport, ReportsAFailingStream) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  const auto written = write_html_report(out, "{}");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), HtmlReportError::kWriteFailed);
  EXPECT_EQ(html_report_error_message(written.error()), "the report could not be written");
}

}  // namespace
}  // namespace tessil::cli
