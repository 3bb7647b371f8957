// Lines and columns of byte offsets in one UTF-8 text: lines are 1-based and
// end at line feeds; columns are 1-based and count code points.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tessil::cli {

struct TextPosition {
  std::uint32_t line = 1;
  std::uint32_t column = 1;

  friend bool operator==(const TextPosition&, const TextPosition&) = default;
};

class TextPositions {
 public:
  // Indexes `text`, which must outlive this object.
  explicit TextPositions(std::string_view text);

  // The position of byte `offset` (0..size; the size gives the position just
  // past the last character).
  [[nodiscard]] TextPosition at(std::uint32_t offset) const noexcept;
  // The line holding the byte before `end` (the last line of a half-open
  // range that is not empty).
  [[nodiscard]] std::uint32_t last_line(std::uint32_t start, std::uint32_t end) const noexcept;

 private:
  std::string_view text_;
  std::vector<std::uint32_t> line_starts_;  // byte offset of each line's first byte
};

}  // namespace tessil::cli
