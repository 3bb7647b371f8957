// JsonWriter: the one writer of every Studio document, in the compact form of
// the command bridge or the indented form of the report file.
//
// Member order is the caller's: members and elements are written in the order
// they are added. Numbers and strings follow the documents' contract:
//   - integers in plain decimal;
//   - doubles in the shortest form that reads back to the same value, an
//     integral value keeping ".0" (1.0, 0.0), no exponent for magnitudes from
//     1e-5 up to below 1e16 (0.5, 0.00001), an exponent otherwise (1e-8,
//     1.234e33); a value that is not finite is written as null;
//   - strings with the Json escapes of text_escapes.h: \" \\ \b \t \n \f \r,
//     other characters below U+0020 as \u00xx (lower-case hex), everything
//     else unchanged.
//
// Example (compact):
//   JsonWriter w(JsonForm::Compact);
//   w.begin_object(); w.key("a"); w.number(0.5); w.end_object();
//   w.text() == R"({"a":0.5})"
//
// Indented form: a non-empty object or array opens with a line break, each
// member or element stands on its own line indented two spaces per level, and
// the closing bracket stands on its own line; empty ones are "{}" and "[]".
//
// Misuse (a value without a key inside an object, a key outside one, an end
// that does not match its begin) would write a broken document: it is a
// programming error, and `check_invariant` aborts on it in every build.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessil::app {

enum class JsonForm { Compact, Indented };

// Appends `value` in the documents' number form (see above) to `out`.
void append_json_number(std::string& out, double value);

// Appends `text` as a quoted JSON string with the documents' escapes
// (append_escaped_string with EscapeSet::Json).
void append_json_string(std::string& out, std::string_view text);

class JsonWriter;

// A name from outside (a path, a submission, an argument) as a member of an
// object: `key` holds shown_name(name) (text_escapes.h), which is the name
// itself for an ordinary name; when it is not, `key`_bytes follows with the
// name's bytes in lower-case hex. Valid JSON, distinct for distinct names,
// and lossless:
//   name_member(w, "path", "s\xFF")  writes "path":"\"s\\xFF\"","path_bytes":"73ff"
void name_member(JsonWriter& w, std::string_view key, std::string_view name);

class JsonWriter {
 public:
  explicit JsonWriter(JsonForm form) : form_(form) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();

  // Names the next member of the innermost object.
  void key(std::string_view name);

  void string(std::string_view text);
  void integer(std::uint64_t value);
  void number(double value);
  void boolean(bool value);
  void null();

  // The text written so far; complete once every container is closed.
  [[nodiscard]] const std::string& text() const { return out_; }
  [[nodiscard]] std::string take() && { return std::move(out_); }

 private:
  struct Level {
    bool is_object;
    bool empty = true;
  };

  void before_value();
  void open(char bracket, bool is_object);
  void close(char bracket, bool is_object);
  void new_line(std::size_t depth);

  JsonForm form_;
  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

}  // namespace tessil::app
