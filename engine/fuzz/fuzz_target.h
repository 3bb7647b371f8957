// The contract of every fuzz target here. With a compiler that has
// libFuzzer (clang 16 or later, for std::expected), link the target with
// -fsanitize=fuzzer; otherwise link mutation_driver.cpp, which mutates the
// seeds and keeps inputs that reach a new outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Runs one input; aborts when an invariant breaks. Always returns 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tessil::fuzz {

// A small number naming how the input ended (accepted, or which reason):
// the mutation driver keeps an input that gives one not seen before.
[[nodiscard]] std::uint32_t outcome_signature(const std::uint8_t* data, std::size_t size);

// Valid inputs to start from.
[[nodiscard]] std::vector<std::vector<std::uint8_t>> seeds();

}  // namespace tessil::fuzz
