/*
 * Writes JSON text piece by piece into one string. Each value passes through before_value and each
 * member name through key, and these two place commas, line breaks and indentation. A stack of
 * open containers records whether each is an object and still empty, and after_key_ marks a name
 * that awaits its value. Doubles are split into shortest digits and an exponent, then laid out by
 * magnitude.
 */
#include "app/commands/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "app/commands/text_escapes.h"
#include "engine/decimal.h"
#include "engine/hex.h"
#include "engine/invariant.h"

namespace tessil::app {
namespace {

// Shortest round-trip digits and decimal exponent of a finite value:
// value = 0.d1d2...dn * 10^point (point counts digits before the decimal point).
struct ShortestDecimal {
  // Taken from the sign character rather than from a comparison with zero, so -0.0 keeps its
  // minus.
  bool negative = false;
  std::string digits;
  // Can be zero or negative: 0.5 has digits "5" and point 0, 0.00001 has digits "1" and point -4.
  int point = 0;
};

// Takes the scientific text apart. For example 123.5 is printed as "1.235e+02", which gives digits
// "1235" and point 3.
ShortestDecimal shortest_decimal(double value) {
  // Scientific to_chars without a precision gives the shortest digits that
  // read back to the same double: "[-]d[.ddd]e(+|-)xx".
  std::array<char, 64> buffer{};
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
  check_invariant(ec == std::errc{}, "a double's shortest digits fit 64 characters");
  const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));

  ShortestDecimal decimal;
  std::size_t i = 0;
  if (text[i] == '-') {
    decimal.negative = true;
    ++i;
  }
  const std::size_t e = text.find('e');
  for (; i < e; ++i) {
    if (text[i] != '.') decimal.digits.push_back(text[i]);
  }
  int exponent = 0;
  const char* exponent_begin = text.data() + e + 1;
  // from_chars accepts a minus sign but not a plus, so the plus has to be skipped first.
  if (*exponent_begin == '+') ++exponent_begin;
  std::from_chars(exponent_begin, text.data() + text.size(), exponent);
  // Scientific form has one digit before its point, hence the extra one. Zero, printed as "0e+00",
  // gets point 1 and so comes out as "0.0".
  decimal.point = exponent + 1;
  return decimal;
}

}  // namespace

void append_json_number(std::string& out, double value) {
  // JSON has no notation for infinities or NaN, and to_chars would spell them as words.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  const ShortestDecimal d = shortest_decimal(value);
  const int length = static_cast<int>(d.digits.size());
  if (d.negative) out.push_back('-');

  if (d.point >= length && d.point <= 16) {
    // Integral and below 1e16: all digits, trailing zeros, then ".0".
    out += d.digits;
    // 120 has digits "12" and point 3, so one zero is added and the result is "120.0". 1e16 has
    // point 17 and takes the exponent form.
    out.append(static_cast<std::size_t>(d.point - length), '0');
    out += ".0";
  } else if (d.point > 0 && d.point <= 16) {
    // Here there are more digits than point, so at least one follows the decimal point: "25" with
    // point 1 becomes "2.5".
    out.append(d.digits, 0, static_cast<std::size_t>(d.point));
    out.push_back('.');
    out.append(d.digits, static_cast<std::size_t>(d.point));
  } else if (d.point > -5 && d.point <= 0) {
    // From 1e-5 up to below 1: leading zeros instead of an exponent.
    out += "0.";
    // 0.00001 has point -4 and gets four zeros after "0."; 1e-6 has point -5 and falls through to
    // the exponent form.
    out.append(static_cast<std::size_t>(-d.point), '0');
    out += d.digits;
  } else {
    out.push_back(d.digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(d.digits, 1);
    }
    out.push_back('e');
    // Undoes the shift made in shortest_decimal: 9.9e-6 has digits "99" and point -5, so -6 is
    // written.
    append_decimal(out, std::int64_t{d.point - 1});
  }
}

void append_json_string(std::string& out, std::string_view text) { append_escaped_string(out, text, EscapeSet::Json); }

void name_member(JsonWriter& w, std::string_view key, std::string_view name) {
  const std::string shown = shown_name(name);
  w.key(key);
  w.string(shown);
  if (shown == name) return;
  std::string bytes_key(key);
  bytes_key += "_bytes";
  w.key(bytes_key);
  // The hex comes from the original name, not the shown form, so the exact bytes can be recovered.
  w.string(to_hex(std::span(reinterpret_cast<const std::uint8_t*>(name.data()), name.size())));
}

void JsonWriter::new_line(std::size_t depth) {
  out_.push_back('\n');
  out_.append(depth * 2, ' ');
}

// Called before each value, containers included. After a key it only clears the flag, because
// key() has already written the comma and the indentation; in an array it writes them itself.
void JsonWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (levels_.empty()) return;
  Level& level = levels_.back();
  check_invariant(!level.is_object, "an object member needs a key");
  if (!level.empty) out_.push_back(',');
  level.empty = false;
  if (form_ == JsonForm::Indented) new_line(levels_.size());
}

void JsonWriter::key(std::string_view name) {
  check_invariant(!levels_.empty() && levels_.back().is_object, "a key belongs inside an object");
  check_invariant(!after_key_, "a key is followed by its value");
  Level& level = levels_.back();
  if (!level.empty) out_.push_back(',');
  level.empty = false;
  if (form_ == JsonForm::Indented) new_line(levels_.size());
  append_json_string(out_, name);
  out_ += form_ == JsonForm::Indented ? ": " : ":";
  after_key_ = true;
}

void JsonWriter::open(char bracket, bool is_object) {
  // Must come before the push: the new container is a value of its parent, so the parent's level
  // decides on comma and key.
  before_value();
  out_.push_back(bracket);
  levels_.push_back(Level{is_object});
}

void JsonWriter::close(char bracket, bool is_object) {
  check_invariant(!levels_.empty() && levels_.back().is_object == is_object, "an end matches its begin");
  check_invariant(!after_key_, "a key is followed by its value");
  // Copied before the pop destroys the level. Popping first also puts the closing bracket at the
  // parent's depth, and an empty container stays on one line.
  const bool empty = levels_.back().empty;
  levels_.pop_back();
  if (form_ == JsonForm::Indented && !empty) new_line(levels_.size());
  out_.push_back(bracket);
}

void JsonWriter::begin_object() { open('{', true); }
void JsonWriter::end_object() { close('}', true); }
void JsonWriter::begin_array() { open('[', false); }
void JsonWriter::end_array() { close(']', false); }

void JsonWriter::string(std::string_view text) {
  before_value();
  append_json_string(out_, text);
}

void JsonWriter::integer(std::uint64_t value) {
  before_value();
  append_decimal(out_, value);
}

void JsonWriter::number(double value) {
  before_value();
  append_json_number(out_, value);
}

void JsonWriter::boolean(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void JsonWriter::null() {
  before_value();
  out_ += "null";
}

}  // namespace tessil::app
