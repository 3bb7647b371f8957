// `tessil`: the headless command line over the engine, for scripts.
#include <iostream>
#include <string_view>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int status = tessil::cli::run_cli(args, std::cout, std::cerr);
  std::cout.flush();
  return status;
}
