// An I/O failure while reading a model resource: which step failed and the
// system's error number. Diagnostic only.
#pragma once

#include <cstdint>
#include <string_view>

namespace tessil {

struct IoError {
  enum class Step : std::uint8_t {
    Open,         // open(2) or the stat(2) before it failed; `error_number` is its errno
    NotRegular,   // the path or the opened file is not a regular file
    Read,         // read(2) failed (not EINTR); `error_number` is its errno
    InvalidData,  // the reader reported more bytes than were asked
  };
  Step step = Step::Open;
  int error_number = 0;

  // "reader returned an invalid byte count" for InvalidData, "not a regular
  // file" for NotRegular; for the others the system's text of `error_number`.
  [[nodiscard]] std::string_view describe() const noexcept;

  friend bool operator==(const IoError&, const IoError&) = default;
};

}  // namespace tessil
