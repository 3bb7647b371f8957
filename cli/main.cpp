// `tessil`: the headless command line over the engine, for scripts.
#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include "app/startup/process_signals.h"
#include "cli/cli.h"
#include "cli/standard_output.h"

int main(int argc, char** argv) {
  tessil::app::ignore_file_size_signal();
  tessil::app::remove_partial_file_on_termination();
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  tessil::cli::StandardOutput out(STDOUT_FILENO);
  const int status = tessil::cli::run_cli(args, out.stream(), std::cerr);
  return out.finish(status, std::cerr);
}
