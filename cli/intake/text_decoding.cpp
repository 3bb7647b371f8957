/*
 * Finds out which encoding a source file is in and returns its text as UTF-8, or an error that can
 * be put into words. decode_source reads the declaration through coding_declaration, normalises
 * the name with python_name, and either keeps the bytes after a UTF-8 check or sends them through
 * converted, which opens an iconv converter and runs convert. An error holds only an offset, so
 * DecodeError::message needs the same bytes again.
 */
#include "cli/intake/text_decoding.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "engine/utf8.h"

namespace tessil::cli {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One line of `bytes` from `start`, with its line break.
std::string_view line_at(std::string_view bytes, std::size_t start) {
  if (start >= bytes.size()) return {};
  const std::size_t feed = bytes.find('\n', start);
  // The break is part of the result, so the size of the first line is also the offset of the
  // second.
  return bytes.substr(start, feed == std::string_view::npos ? std::string_view::npos : feed + 1 - start);
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\f'; }

bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

// Python's `^[ \t\f]*#.*?coding[:=][ \t]*([-\w.]+)` on one line.
std::optional<std::string> declared_in(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_space(line[i])) ++i;
  if (i == line.size() || line[i] != '#') return std::nullopt;
  // Every "coding" in the line is tried, as the regular expression would, so one without ':' or
  // '=' does not hide a later one. The word may be part of a longer one: "fileencoding=cp1252"
  // gives "cp1252".
  for (std::size_t at = line.find("coding", i); at != std::string_view::npos; at = line.find("coding", at + 1)) {
    std::size_t j = at + 6;
    if (j >= line.size() || (line[j] != ':' && line[j] != '=')) continue;
    ++j;
    while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
    std::size_t end = j;
    while (end < line.size() && is_name_char(line[end])) ++end;
    // Nothing after the sign, as in "# coding:", is no declaration, and the search goes on.
    if (end > j) return std::string(line.substr(j, end - j));
  }
  return std::nullopt;
}

// Python's test for a line that lets the second line declare: blank or a comment.
bool blank_or_comment(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_space(line[i])) ++i;
  return i == line.size() || line[i] == '#' || line[i] == '\r' || line[i] == '\n';
}

std::string lowered(std::string_view name) {
  std::string out(name);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) {
    return c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  return out;
}

// The name Python gives a declared encoding: utf-8 and latin-1 spelled as
// its tokenizer spells them, any other name lowered with '-' for '_'.
std::string python_name(std::string_view declared) {
  const std::string name = lowered(declared);
  const auto is_or_starts = [&](std::string_view base) {
    // The '-' is required after the base so that "iso-8859-15", a different encoding, is not taken
    // for "iso-8859-1", while "utf-8-sig" still counts as "utf-8".
    return name == base || name.starts_with(std::string(base) + "-");
  };
  if (name == "utf8" || is_or_starts("utf-8")) return "utf-8";
  if (name == "latin1" || name == "l1" || is_or_starts("latin-1") || is_or_starts("iso-8859-1") ||
      is_or_starts("iso-latin-1")) {
    return "iso-8859-1";
  }
  return name;
}

struct IconvClose {
  void operator()(void* handle) const noexcept { ::iconv_close(static_cast<iconv_t>(handle)); }
};
using Converter = std::unique_ptr<void, IconvClose>;

Converter open_converter(const std::string& python) {
  const iconv_t handle = ::iconv_open("UTF-8", python.c_str());
  // iconv_open reports failure with -1, not null. Turning it into nullptr lets callers test the
  // pointer and keeps iconv_close away from a handle that was never opened.
  if (handle == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return Converter(handle);
}

// `bytes` converted from `encoding` to UTF-8, or the offset of the first
// byte that is no text in it.
std::expected<std::string, std::size_t> convert(Converter& converter, std::string_view bytes) {
  // Three bytes of output for each byte of input is enough for the usual single-byte encodings;
  // the buffer grows below if it is not.
  std::string out(bytes.size() * 3 + 16, '\0');
  // iconv asks for a char** but does not write to the input.
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  std::size_t written = 0;
  const auto handle = static_cast<iconv_t>(converter.get());
  while (true) {
    // Worked out anew on each pass, because the resize below may move the buffer.
    char* to = out.data() + written;
    std::size_t out_left = out.size() - written;
    const std::size_t result = in_left == 0 ? ::iconv(handle, nullptr, nullptr, &to, &out_left)
                                            : ::iconv(handle, &in, &in_left, &to, &out_left);
    written = out.size() - out_left;
    if (result != static_cast<std::size_t>(-1)) {
      if (in_left == 0) break;
      continue;
    }
    // The output is full. iconv has already moved `in` and `in_left` past what it converted and
    // `written` counts the result, so the loop goes on from there with nothing lost.
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // On these errors iconv leaves `in` at the start of the sequence it could not read, so the
    // difference is the offset in the input.
    return std::unexpected(static_cast<std::size_t>(in - bytes.data()));  // EILSEQ, or EINVAL: cut short
  }
  out.resize(written);
  return out;
}

std::expected<DecodedText, DecodeError> converted(std::string_view bytes, const std::string& encoding,
                                                  DecodeError::Kind failure) {
  Converter converter = open_converter(encoding);
  if (!converter) return std::unexpected(DecodeError{DecodeError::Kind::UnknownEncoding, encoding, 0});
  auto text = convert(converter, bytes);
  if (!text) return std::unexpected(DecodeError{failure, encoding, text.error()});
  // DecodedText promises well-formed UTF-8, so the library's output is checked as well.
  if (check_utf8(*text)) return std::unexpected(DecodeError{failure, encoding, 0});
  // Text whose bytes are the same in UTF-8 (ASCII under a declaration) was not decoded.
  const bool changed = *text != bytes;
  return DecodedText{.text = *std::move(text), .decoded_from = changed ? std::optional(encoding) : std::nullopt};
}

}  // namespace

std::string DecodeError::message(std::string_view bytes) const {
  const auto at = [&] {
    if (offset >= bytes.size()) return std::string(" (cut short at the end)");
    char hex[8];
    // The cast through unsigned char matters where char is signed: 0xE9 would otherwise widen to
    // 0xFFFFFFE9.
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(bytes[offset])));
    return " (byte " + std::string(hex) + " at offset " + std::to_string(offset) + ")";
  };
  switch (kind) {
    case Kind::UnknownEncoding: return "declares the encoding '" + encoding + "', which is not known here";
    case Kind::BomConflict: return "begins with a UTF-8 byte-order mark but declares '" + encoding + "'";
    case Kind::InvalidBytes: return "declares '" + encoding + "' but is not text in it" + at();
    case Kind::NeitherEncoding: return "not UTF-8, nor " + encoding + at();
  }
  return "cannot be decoded";
}

std::optional<std::string> coding_declaration(std::string_view bytes) {
  // With the mark left in, the first line would not begin with '#' and its declaration would be
  // missed.
  if (bytes.starts_with(kUtf8Bom)) bytes.remove_prefix(kUtf8Bom.size());
  const std::string_view first = line_at(bytes, 0);
  if (auto declared = declared_in(first)) return declared;
  if (!blank_or_comment(first)) return std::nullopt;
  return declared_in(line_at(bytes, first.size()));
}

// The name is normalised just as decode_source does it, so both give the same answer for
// "latin_1". The converter is closed again at once.
bool encoding_available(std::string_view encoding) { return open_converter(python_name(encoding)) != nullptr; }

std::expected<DecodedText, DecodeError> decode_source(std::string_view bytes, std::string_view fallback_encoding) {
  const std::optional<std::string> declared = coding_declaration(bytes);
  const std::optional<std::string> encoding = declared ? std::optional(python_name(*declared)) : std::nullopt;
  // A mark or a declared utf-8 settles the encoding: bytes that fail the check are an error and
  // the fallback is not tried.
  if (bytes.starts_with(kUtf8Bom) || encoding == "utf-8") {
    if (encoding && encoding != "utf-8") {
      return std::unexpected(DecodeError{DecodeError::Kind::BomConflict, *encoding, 0});
    }
    if (const auto fault = check_utf8(bytes)) {
      return std::unexpected(DecodeError{DecodeError::Kind::InvalidBytes, "utf-8", fault->valid_prefix});
    }
    return DecodedText{.text = std::string(bytes), .decoded_from = std::nullopt};
  }
  // A declaration is obeyed even if the bytes are also valid UTF-8: C3 A9 under latin-1 becomes
  // two characters.
  if (encoding) return converted(bytes, *encoding, DecodeError::Kind::InvalidBytes);
  // UTF-8 has to be tried before the fallback, since a single-byte encoding would accept most
  // UTF-8 text and turn it into wrong characters.
  if (!check_utf8(bytes)) return DecodedText{.text = std::string(bytes), .decoded_from = std::nullopt};
  return converted(bytes, python_name(fallback_encoding), DecodeError::Kind::NeitherEncoding);
}

}  // namespace tessil::cli
