// Delivering a command's output: the program gathers everything a command
// prints and writes it to standard output at the end, so that a failed write
// (a full disk, a file-size limit, a closed descriptor) is seen with its
// reason and turns the command's success into a failure.
#pragma once

#include <ostream>
#include <string_view>

namespace tessil::cli {

// Writes all of `output` to `fd` (repeating short and interrupted writes).
// Returns `status` when every byte is written; otherwise writes
// "tessil: cannot write to standard output: <reason>" to `err` and returns 1
// (or `status` when that already reports a failure).
[[nodiscard]] int deliver_output(int status, std::string_view output, int fd, std::ostream& err);

}  // namespace tessil::cli
