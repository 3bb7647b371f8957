// Writing a new file whole or not at all: the bytes go to a temporary file
// in the target's own folder, are flushed to the storage device, and only
// then is the file given its name, which must still be free. A failed write
// (a full disk, a file-size limit) removes the temporary file, and so does
// SIGINT, SIGTERM or SIGHUP while it is written, once the program has asked
// for that (remove_partial_file_on_termination, app/startup): nothing is
// ever left under the name but a complete file, and a run that failed can
// be repeated with the same name. Only SIGKILL or a crash can leave the
// temporary file, a hidden ".NAME.XXXXXXXXXXXXXXXX.partial" beside the target.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>

namespace tessil::app {

struct WholeFileError {
  enum class Step : std::uint8_t {
    Exists,  // something (a file, a link) already has the name
    Create,  // the temporary file could not be created (no folder, no permission)
    Write,   // writing, flushing or closing failed: ENOSPC, EFBIG, EIO, ...
    Name,    // the complete file could not be given its name
  };
  Step step = Step::Create;
  int error_number = 0;  // errno of the failed call; 0 for Exists

  friend bool operator==(const WholeFileError&, const WholeFileError&) = default;
};

// Writes `parts`, one after the other, as the new file `path` (mode 0666
// reduced by the umask). Never replaces anything at `path`, a link
// included. One file is written at a time; other callers wait.
[[nodiscard]] std::expected<void, WholeFileError> write_whole_new_file(const std::filesystem::path& path,
                                                                       std::span<const std::string_view> parts);

// Removes the temporary file of the write under way, if any. Safe to call
// from a signal handler, and only meant for one.
void remove_partial_file() noexcept;

// True once the latest write of this process has given its file the name
// (false again while a next one is under way). Safe to call from a signal
// handler.
[[nodiscard]] bool whole_file_published() noexcept;

}  // namespace tessil::app
