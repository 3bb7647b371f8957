#include "cli/standard_output.h"

#include <cstring>

#include "app/commands/write_all.h"
#include "cli/command.h"

namespace tessil::cli {

int deliver_output(int status, std::string_view output, int fd, std::ostream& err) {
  const int error_number = app::write_all(fd, output);
  if (error_number == 0) return status;
  err << "tessil: cannot write to standard output: " << std::strerror(error_number) << '\n' << std::flush;
  return status == kExitSuccess ? kExitFailure : status;
}

}  // namespace tessil::cli
