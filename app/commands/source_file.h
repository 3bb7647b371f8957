// Reading one Python source file for import_source, with the import rules:
// a regular file (checked before it is opened, and again on the open file),
// at most 65536 bytes, well-formed UTF-8, content kept byte for byte (a
// byte-order mark stays, line endings are not converted).
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "app/commands/studio_error.h"
#include "engine/regular_file.h"

namespace tessil::app {

struct SourceFile {
  std::string name;  // the path's final component, ill-formed UTF-8 repaired
  std::string text;  // the file's bytes, unchanged
};

// Which error when:
//   STUDIO_IMPORT_IO         metadata, open or read failure;
//   STUDIO_IMPORT_TYPE       the path (after links) or the open file is not a
//                            regular file (a FIFO or device is never opened,
//                            open does not block: engine/regular_file.h), or
//                            its bytes differ from the size it reports (a
//                            /proc or /sys file, or one changed while read);
//   STUDIO_SOURCE_TOO_LARGE  the open file reports more than 65536 bytes, or
//                            65537 bytes arrive because it grew meanwhile;
//   STUDIO_SOURCE_ENCODING   the bytes are not well-formed UTF-8.
// A symbolic link to a regular file is read and named after the link itself.
[[nodiscard]] std::expected<SourceFile, StudioError> read_source_file(const std::filesystem::path& path);

// The bytes of the open regular file `file` by the same rules bar the text
// check: STUDIO_IMPORT_IO, STUDIO_IMPORT_TYPE or STUDIO_SOURCE_TOO_LARGE as
// above. For readers that open the file their own way (as the one found).
[[nodiscard]] std::expected<std::string, StudioError> read_source_bytes(const RegularFile& file);

// The name an imported source is shown under: the final component of `path`
// with ill-formed UTF-8 replaced by U+FFFD, or "source.py" when it has none.
[[nodiscard]] std::string source_display_name(const std::filesystem::path& path);

}  // namespace tessil::app
