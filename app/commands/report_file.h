// Writing the report file for export_report: created new (never replacing
// anything at the path, a symbolic link included), written in full with one
// final line feed, and flushed to the storage device before success.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "app/commands/studio_error.h"

namespace tessil::app {

// Creates `path` write-only with mode 0666 reduced by the umask, then writes
// `document`, a line feed, and flushes. Which error when:
//   STUDIO_EXPORT_EXISTS  something already exists at `path`;
//   STUDIO_EXPORT_IO      "The report could not be created." for any other
//                         creation failure;
//   STUDIO_EXPORT_IO      "The report may be incomplete; ..." when writing,
//                         flushing or closing fails; the partial file stays.
[[nodiscard]] std::expected<void, StudioError> write_new_report(const std::filesystem::path& path,
                                                                std::string_view document);

// The write-and-flush half of write_new_report on an open descriptor, which
// it does not close: the document, a line feed, then fsync.
[[nodiscard]] std::expected<void, StudioError> write_report_to(int fd, std::string_view document);

}  // namespace tessil::app
