// run(): the `tessil` command line in-process, for tests. Library
// `tessil_cli_testing`; no program links it.
//
//   const CliRun result = run({"tokens", "a.py"});
//   EXPECT_EQ(result.status, 0);
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"

namespace tessil::cli::testing {

// What one run wrote and its exit status.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `tessil ARGS...` (without the program name).
inline CliRun run(const std::vector<std::string>& args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream out;
  std::ostringstream err;
  const int status = run_cli(views, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace tessil::cli::testing
