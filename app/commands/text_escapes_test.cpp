/*
 * Checks the escaper from three sides: exact output for each set, the choice between raw and
 * quoted names, and the promise that different names never come out alike. The JSON results are
 * also handed to nlohmann::json, so validity is judged by a separate parser and not by the
 * escaper's own rules. The last test goes through JsonWriter and name_member as well, covering the
 * path from a raw name to a document and back to its bytes.
 */
#include "app/commands/text_escapes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

#include "app/commands/json_writer.h"

namespace tessil::app {
namespace {

struct Row {
  std::string_view bytes;
  std::string_view display;
  // Empty means the JSON form isn't checked for this row; real output always has its two quotes,
  // so it can't be confused with an expected value.
  std::string_view json;
};

TEST(TextEscapes, EachSetEscapesWhatItMustAndNothingIsReplaced) {
  const Row rows[] = {
      {"plain.py", R"("plain.py")", R"("plain.py")"},
      {"caf\xC3\xA9 \xF0\x9F\x90\x8D", "\"caf\xC3\xA9 \xF0\x9F\x90\x8D\"", "\"caf\xC3\xA9 \xF0\x9F\x90\x8D\""},
      {"q\"b\\s", R"("q\"b\\s")", R"("q\"b\\s")"},
      {"\b\t\n\f\r\x01\x1f", R"("\b\t\n\f\r\u0001\u001f")", R"("\b\t\n\f\r\u0001\u001f")"},
      {std::string_view("a\0b", 3), R"("a\u0000b")", R"("a\u0000b")"},
      {"\x7F \xC2\x85", R"("\u007f \u0085")", "\"\x7F \xC2\x85\""},
      // Bytes that are not UTF-8, each on its own: never U+FFFD.
      {"s\xFF", R"("s\xFF")", R"("s\\xFF")"},
      {"s\xFE", R"("s\xFE")", R"("s\\xFE")"},
      {"a\xC3", R"("a\xC3")", R"("a\\xC3")"},
      {"\xC0\x80", R"("\xC0\x80")", R"("\\xC0\\x80")"},
      {"\xED\xA0\x80", R"("\xED\xA0\x80")", R"("\\xED\\xA0\\x80")"},
      // Direction controls, invisible characters and unusual spaces.
      {"a\xE2\x80\xAE"
       "b",
       R"("a\u202eb")",
       "\"a\xE2\x80\xAE"
       "b\""},
      {"\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x81\xA6\xE2\x81\xA9", R"("\u061c\u200e\u200f\u2066\u2069")", ""},
      {"a\xE2\x80\x8B"
       "b\xEF\xBB\xBF\xC2\xAD",
       R"("a\u200bb\ufeff\u00ad")", ""},
      {"a\xC2\xA0"
       "b\xE2\x80\xA8\xE3\x80\x80",
       R"("a\u00a0b\u2028\u3000")", ""},
      {"a\xE2\xA0\x80\xEF\xB8\x8F\xF3\xA0\x80\x81", R"("a\u2800\ufe0f\udb40\udc01")", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.display);
    EXPECT_EQ(display_string(row.bytes), row.display);
    if (row.json.empty()) continue;
    std::string json;
    append_escaped_string(json, row.bytes, EscapeSet::Json);
    EXPECT_EQ(json, row.json);
    EXPECT_TRUE(nlohmann::json::accept(json)) << json;
  }
}

TEST(TextEscapes, NamesShowAsTheyAreOnlyWhenNothingInThemCouldMislead) {
  EXPECT_EQ(shown_name("class/a.py"), "class/a.py");
  EXPECT_EQ(shown_name("am\xC3\xA9lie.py"), "am\xC3\xA9lie.py");
  EXPECT_EQ(shown_name("s\xFF"), R"("s\xFF")");
  // This input spells out, character for character, what the line above prints for the raw byte.
  // Its quotes and backslash force another round of escaping, which keeps the two apart.
  EXPECT_EQ(shown_name(R"("s\xFF")"), R"("\"s\\xFF\"")");
  EXPECT_EQ(shown_name("a\\b"), R"("a\\b")");
  // Quoted only because of the space at the end; the inner space of "a b" below needs no quotes.
  EXPECT_EQ(shown_name("s "), R"("s ")");
  EXPECT_EQ(shown_name(" s"), R"(" s")");
  EXPECT_EQ(shown_name("a b"), "a b");
  EXPECT_EQ(shown_text("cannot use 'a\"b'"), "cannot use 'a\"b'");  // a message may quote
  EXPECT_EQ(shown_text("a\nb"), R"("a\nb")");
}

// However a name is made, no two print the same: not in messages and
// tables (shown_name) and not in documents (name_member), which stay valid
// JSON and give the bytes back.
TEST(TextEscapes, DistinctNamesStayDistinctAndDocumentsStayValid) {
  // Chosen as near twins: a raw 0xFF byte, the text \xFF and that text in quotes; a line feed and
  // a backslash followed by n; é as one character and as e with a combining accent; names
  // differing only by an invisible character.
  const std::vector<std::string> names = {
      "s\xFF",
      "s\xFE",
      "s\xEF\xBF\xBD",
      R"(s\xFF)",
      R"("s\xFF")",
      "s",
      "s\xE2\x80\x8B",
      "s\xE2\x80\xAE",
      "s\xE2\x80\xAD",
      "s ",
      "s\xC2\xA0",
      "s\n",
      "s\\n",
      "\"s\"",
      "s\"",
      "s\x7F",
      "\xC3\xA9",
      "e\xCC\x81",
      "s\xC3",
      std::string("s\xC3\0", 3),
      "",
      "\"\"",
      "\\",
      " s",
      "s\xE2\xA0\x80",
      "s\xEF\xB8\x8F",
      "s\xF3\xA0\x80\x81",
  };
  std::set<std::string> shown;
  std::set<std::string> members;
  for (const std::string& name : names) {
    SCOPED_TRACE(display_string(name));
    // insert reports false in `second` when an earlier name already printed the same.
    EXPECT_TRUE(shown.insert(shown_name(name)).second);
    JsonWriter w(JsonForm::Compact);
    w.begin_object();
    name_member(w, "path", name);
    w.end_object();
    ASSERT_TRUE(nlohmann::json::accept(w.text())) << w.text();
    const auto document = nlohmann::json::parse(w.text());
    // "path" alone must tell the names apart, even where "path_bytes" is there to give the exact
    // bytes.
    EXPECT_TRUE(members.insert(document["path"].get<std::string>()).second);
    if (document.contains("path_bytes")) {
      std::string bytes;
      const std::string hex = document["path_bytes"];
      for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        // Two hex digits make one byte: "73ff" gives 's' and then 0xFF.
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
      }
      EXPECT_EQ(bytes, name);
    } else {
      // Without "path_bytes", "path" itself must parse back to the very same bytes.
      EXPECT_EQ(document["path"], name);
    }
  }
}

}  // namespace
}  // namespace tessil::app
