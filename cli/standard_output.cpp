#include "cli/standard_output.h"

#include <cstring>

#include "cli/command.h"
#include "studio/commands/write_all.h"

namespace tessil::cli {

int deliver_output(int status, std::string_view output, int fd, std::ostream& err) {
  const int error_number = studio::write_all(fd, output);
  if (error_number == 0) return status;
  err << "tessil: cannot write to standard output: " << std::strerror(error_number) << '\n' << std::flush;
  return status == kExitSuccess ? kExitFailure : status;
}

}  // namespace tessil::cli
