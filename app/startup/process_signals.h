// Signal dispositions both programs set before they do anything else.
#pragma once

namespace tessil::app {

// SIGXFSZ ignored: a write past the file-size limit (`ulimit -f`) then fails
// with EFBIG, which the writers report ("The report may be incomplete..." for
// an export, a failed write on the command line), instead of killing the
// process and leaving a partial file without a word.
void ignore_file_size_signal() noexcept;

}  // namespace tessil::app
