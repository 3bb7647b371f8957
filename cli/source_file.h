// Reading one Python source file for a command: at most 65536 bytes of
// well-formed UTF-8.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "engine/deployment.h"
#include "engine/io_error.h"
#include "engine/utf8.h"

namespace tessil::cli {

struct SourceFileError {
  enum class Reason : std::uint8_t {
    Unreadable,   // open or read failed, as `io` says
    TooLarge,     // more than 65536 bytes (65537 were read to tell)
    OutOfMemory,  // the text could not be held
    NotUtf8,      // `utf8` says where the text stops being UTF-8
  };
  Reason reason = Reason::Unreadable;
  IoError io;
  Utf8Error utf8;
};

// The whole file, read once through the engine's bounded reader (an 8192-byte
// buffer, never more than one byte past the limit; closed before returning).
[[nodiscard]] std::expected<std::string, SourceFileError> read_source_file(const std::filesystem::path& path);

// One line for the user, without the line break, e.g.
// "cannot read 'a.py': No such file or directory".
[[nodiscard]] std::string describe(const SourceFileError& error, const std::filesystem::path& path);

}  // namespace tessil::cli
