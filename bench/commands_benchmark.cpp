// What one analysis costs the command layer beyond the engine: analyse two
// 64 KiB sources, build the diagnostic once, and write the indented report
// (about 4100 lines with the representation).
#include <benchmark/benchmark.h>

#include "app/commands/analysis_commands.h"
#include "app/commands/documents.h"
#include "app/testing/studio_fixture.h"

namespace tessil::app {
namespace {

std::string source_at_limit() {
  std::string source;
  while (source.size() + 16 <= 65536) source += "def f(x): x\n";
  return source;
}

void BM_AnalyseAt64KiB(benchmark::State& run) {
  testing::StartedStudio studio;
  const std::string source = source_at_limit();
  for (auto _ : run) {
    auto response = analyze_sources(studio.state(), source, source);
    benchmark::DoNotOptimize(response);
  }
}
BENCHMARK(BM_AnalyseAt64KiB);

void BM_FirstInspection(benchmark::State& run) {
  testing::StartedStudio studio;
  const std::string source = source_at_limit();
  for (auto _ : run) {
    run.PauseTiming();
    (void)analyze_sources(studio.state(), source, source);
    const std::string id = std::to_string((*studio.state().analysis().try_lock())->analysis_counter);
    run.ResumeTiming();
    auto diagnostic = inspect_representation(studio.state(), id);
    benchmark::DoNotOptimize(diagnostic);
  }
}
BENCHMARK(BM_FirstInspection);

void BM_ReportWithRepresentation(benchmark::State& run) {
  testing::StartedStudio studio;
  const std::string source = source_at_limit();
  const auto response = analyze_sources(studio.state(), source, source);
  const auto diagnostic = inspect_representation(studio.state(), response->analysis_id);
  for (auto _ : run) {
    std::string report = report_document(*response, *diagnostic);
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_ReportWithRepresentation);

}  // namespace
}  // namespace tessil::app
