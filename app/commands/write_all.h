// Writing every byte to an open descriptor: the one loop behind the report
// file and the command line's standard output.
#pragma once

#include <string_view>

namespace tessil::app {

// Writes all of `bytes` to `fd`, repeating short and interrupted (EINTR)
// writes. Returns 0 when every byte is written, else the errno of the write
// that failed (ENOSPC, EFBIG under a file-size limit, EPIPE, ...).
[[nodiscard]] int write_all(int fd, std::string_view bytes) noexcept;

}  // namespace tessil::app
