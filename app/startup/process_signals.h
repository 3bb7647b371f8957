// Signal dispositions both programs set before they do anything else.
#pragma once

namespace tessil::app {

// SIGXFSZ ignored: a write past the file-size limit (`ulimit -f`) then fails
// with EFBIG, which the writers report ("The report may be incomplete..." for
// an export, a failed write on the command line), instead of killing the
// process and leaving a partial file without a word.
void ignore_file_size_signal() noexcept;

// SIGINT, SIGTERM and SIGHUP (unless ignored, as under nohup) first remove
// the temporary file of a report being written (app/commands/whole_file.h),
// then end the process as they would have; once a report has been given its
// name they end it with status 0, the report being whole.
void remove_partial_file_on_termination() noexcept;

}  // namespace tessil::app
