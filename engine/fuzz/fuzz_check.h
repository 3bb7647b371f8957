// What every fuzz target here shares: the libFuzzer entry point, and the one
// way an invariant fails (abort, which libFuzzer records as a crash and keeps
// the input for).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Runs one input; aborts when an invariant breaks. Always returns 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tessil::fuzz {

// Aborts with "<target> invariant broken: <what>" unless `condition` holds.
inline void require(bool condition, const char* target, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "%s invariant broken: %s\n", target, what);
    std::abort();
  }
}

}  // namespace tessil::fuzz
