/*
 * Checks the number form, the string escapes, the two layouts and the abort on misuse. Numbers and
 * strings are tested through the free append functions, and numbers are also read back to prove
 * that no precision is lost. One sample document is written in both forms, so those two tests
 * differ only in layout. The misuse cases run as death tests that match the message of the broken
 * rule.
 */
#include "app/commands/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

namespace tessil::app {
namespace {

std::string number_text(double value) {
  std::string out;
  append_json_number(out, value);
  return out;
}

TEST(JsonNumber, ShortestRoundTripFormWithDocumentRules) {
  struct Row {
    double value;
    const char* text;
  };
  // The rows sit on both sides of each change of form: 0.00001 stays plain while 0.0000099 gets an
  // exponent, and 9999999999999998.0 stays plain while 1e16 does not. The float 0.1f is widened
  // first, so the digits are those needed for the resulting double, not "0.1".
  constexpr Row kRows[] = {
      {0.00001, "0.00001"},
      {1e-8, "1e-8"},
      {0.5, "0.5"},
      {1.0, "1.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {0.000012, "0.000012"},
      {0.0000099, "9.9e-6"},
      {1e-6, "1e-6"},
      {123456.0, "123456.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {1.234e33, "1.234e33"},
      {-1.5e-7, "-1.5e-7"},
      {1.0 / 3.0, "0.3333333333333333"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(number_text(row.value), row.text);
  }
}

TEST(JsonNumber, EveryFiniteFormReadsBackToTheSameValue) {
  // A spread of magnitudes and digit counts across the exponent boundaries.
  for (int exponent = -30; exponent <= 30; ++exponent) {
    for (const double mantissa : {1.0, 1.25, 3.141592653589793, 9.999999999999998}) {
      // The product may be rounded, which does not matter: the test is about whatever double
      // results, not about the decimal it was meant to be.
      const double value = mantissa * std::pow(10.0, exponent);
      const std::string text = number_text(value);
      SCOPED_TRACE(text);
      // Exact equality is intended, since the shortest digits must lead back to the very same
      // double.
      EXPECT_EQ(std::stod(text), value);
    }
  }
}

TEST(JsonString, EscapesExactlyTheContractSet) {
  // Rows with a NUL byte pass an explicit length, because a view made from a plain literal would
  // stop at that byte. The slash, 0x7F and the multi-byte characters must come out unescaped.
  const std::pair<std::string_view, std::string_view> rows[] = {
      {"q\"b\\s/\b\t\n\f\r\x01\x1f\x7f caf\xC3\xA9 \xE2\x80\x8B",
       "\"q\\\"b\\\\s/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f caf\xC3\xA9 \xE2\x80\x8B\""},
      {std::string_view("a\0b", 3), "\"a\\u0000b\""},
      {"plain", "\"plain\""},
      {"\"\\", R"("\"\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string_view("\0\x1F\x7F", 3), "\"\\u0000\\u001f\x7F\""},
      {"\u20ac \u00e9", "\"\u20ac \u00e9\""},
      {"", "\"\""},
  };
  for (const auto& [text, json] : rows) {
    SCOPED_TRACE(json);
    std::string out;
    append_json_string(out, text);
    EXPECT_EQ(out, json);
  }
}

// Covers filled and empty containers, nesting, and scalars as members and as elements, so each
// path that writes a comma or a line break is used.
void write_sample(JsonWriter& w) {
  w.begin_object();
  w.key("schema_version");
  w.integer(1);
  w.key("name");
  w.string("a\"b\tc");
  w.key("list");
  w.begin_array();
  w.integer(0);
  w.boolean(true);
  w.null();
  w.end_array();
  w.key("empty_list");
  w.begin_array();
  w.end_array();
  w.key("empty_object");
  w.begin_object();
  w.end_object();
  w.key("nested");
  w.begin_object();
  w.key("x");
  w.number(0.5);
  w.end_object();
  w.end_object();
}

TEST(JsonWriter, CompactFormHasNoWhiteSpaceBetweenTokens) {
  JsonWriter w(JsonForm::Compact);
  write_sample(w);
  EXPECT_EQ(w.text(), R"({"schema_version":1,"name":"a\"b\tc","list":[0,true,null],"empty_list":[],)"
                      R"("empty_object":{},"nested":{"x":0.5}})");
}

TEST(JsonWriter, IndentedFormPutsEachMemberOnItsOwnLine) {
  JsonWriter w(JsonForm::Indented);
  write_sample(w);
  // Empty containers stay on one line, and the text stops at the last brace: the writer adds no
  // final line break.
  EXPECT_EQ(w.text(),
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"name\": \"a\\\"b\\tc\",\n"
            "  \"list\": [\n"
            "    0,\n"
            "    true,\n"
            "    null\n"
            "  ],\n"
            "  \"empty_list\": [],\n"
            "  \"empty_object\": {},\n"
            "  \"nested\": {\n"
            "    \"x\": 0.5\n"
            "  }\n"
            "}");
}

TEST(JsonWriter, TopLevelScalarsAndIntegers) {
  JsonWriter w(JsonForm::Compact);
  // The largest 64-bit value has more digits than a double can hold exactly, so it would come out
  // changed if integers went through the number path. It also shows that a scalar needs no
  // enclosing container.
  w.integer(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(w.text(), "18446744073709551615");
}

// Each misuse would write a broken document, so it aborts, in every build.
TEST(JsonWriterDeathTest, MisuseAbortsNamingTheBrokenRule) {
  struct Misuse {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*write)(JsonWriter&);
    const char* rule;
  };
  // The last two cases reach the same check in different ways: one has an open level of the wrong
  // kind, the other has no open level at all. The end after a key passes that check and is stopped
  // by the next one.
  const Misuse misuses[] = {
      {"value without a key", [](JsonWriter& w) { w.begin_object(), w.integer(1); }, "an object member needs a key"},
      {"key at the top level", [](JsonWriter& w) { w.key("a"); }, "a key belongs inside an object"},
      {"key in an array", [](JsonWriter& w) { w.begin_array(), w.key("a"); }, "a key belongs inside an object"},
      {"two keys", [](JsonWriter& w) { w.begin_object(), w.key("a"), w.key("b"); }, "a key is followed by its value"},
      {"end after a key", [](JsonWriter& w) { w.begin_object(), w.key("a"), w.end_object(); },
       "a key is followed by its value"},
      {"array closed as an object", [](JsonWriter& w) { w.begin_array(), w.end_object(); }, "an end matches its begin"},
      {"end without a begin", [](JsonWriter& w) { w.end_array(); }, "an end matches its begin"},
  };
  for (const Misuse& misuse : misuses) {
    SCOPED_TRACE(misuse.name);
    // The statement runs in a child process, so an abort does not end the test run. Each case
    // builds its own writer there and starts from an empty document. The last argument is a
    // pattern searched for in the child's error output.
    EXPECT_DEATH(
        {
          JsonWriter w(JsonForm::Compact);
          misuse.write(w);
        },
        std::string("invariant broken: ") + misuse.rule);
  }
}

}  // namespace
}  // namespace tessil::app
