// Scan throughput on a source at the 64 KiB limit: ordinary Python, and the
// densest case of one token per byte.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/lexer/scanner.h"

namespace {

constexpr std::string_view kPythonBlock =
    "def merge(left, right):\n"
    "    \"\"\"Merges two sorted lists.\"\"\"\n"
    "    result = []  # the merged list\n"
    "    while left and right:\n"
    "        result.append((left if left[0] <= right[0] else right).pop(0))\n"
    "    return result + left + right + [0x1F, 1.5e-3, 'tail', f'{len(result)!r}']\n\n";

std::string repeated_to_limit(std::string_view block) {
  std::string source;
  while (source.size() + block.size() <= tessil::lexer::kMaxScanBytes) source += block;
  return source;
}

void scan_source(benchmark::State& state, const std::string& source) {
  for (auto _ : state) {
    auto tokens = tessil::lexer::scan(source);
    benchmark::DoNotOptimize(tokens);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(source.size()));
}

void BM_ScanPython64KiB(benchmark::State& state) { scan_source(state, repeated_to_limit(kPythonBlock)); }
void BM_ScanOneTokenPerByte64KiB(benchmark::State& state) { scan_source(state, repeated_to_limit(",")); }
void BM_ScanNonAsciiNames64KiB(benchmark::State& state) { scan_source(state, repeated_to_limit("变量 = été\n")); }

BENCHMARK(BM_ScanPython64KiB);
BENCHMARK(BM_ScanOneTokenPerByte64KiB);
BENCHMARK(BM_ScanNonAsciiNames64KiB);

}  // namespace
