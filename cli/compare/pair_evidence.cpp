#include "cli/compare/pair_evidence.h"

#include <algorithm>

namespace tessil::cli {
namespace {

SourceSpan span_of(const EvidenceSource& source, std::uint32_t first_token, std::uint32_t last_token) {
  const std::uint32_t start = source.traced.tokens[first_token].start;
  const std::uint32_t end = source.traced.tokens[last_token].end;
  return {start, end, source.positions.at(start).line, source.positions.last_line(start, end)};
}

std::vector<SourceSpan> starter_spans(const EvidenceSource& source) {
  std::vector<SourceSpan> spans;
  const auto n = static_cast<std::uint32_t>(source.starter.size());
  for (std::uint32_t i = 0; i < n;) {
    if (!source.starter[i]) {
      ++i;
      continue;
    }
    std::uint32_t last = i;
    while (last + 1 < n && source.starter[last + 1]) ++last;
    spans.push_back(span_of(source, i, last));
    i = last + 1;
  }
  return spans;
}

double coverage(std::uint64_t matched, const std::vector<bool>& starter) {
  const auto own = static_cast<std::uint64_t>(std::count(starter.begin(), starter.end(), false));
  return own == 0 ? 0.0 : static_cast<double>(matched) / static_cast<double>(own);
}

// A filter that stays at 0 on a source peaked nowhere: every window ties
// at 0, so it names none rather than the first.
std::optional<WindowPlace> window_place(const EvidenceSource& source, std::size_t filter) {
  const auto& window = source.traced.windows[filter];
  if (!window || source.traced.encoding.features[filter] == 0.0F) return std::nullopt;
  const WindowTokens tokens = source.traced.window_tokens(*window);
  const std::uint32_t start = source.traced.tokens[tokens.first].start;
  const std::uint32_t end = source.traced.tokens[tokens.last].end;
  return WindowPlace{*window, start, end, source.positions.at(start), source.positions.at(end)};
}

}  // namespace

std::expected<EvidenceSource, std::string> prepare_evidence_source(
    const Engine& engine, std::string_view text, const std::unordered_set<std::uint64_t>& starter_grams,
    inference::TrigramCache* cache) {
  auto traced = engine.trace(text, cache);
  if (!traced) return std::unexpected(std::string(traced.error().code()));
  // The scanner reserves a token for every byte; a prepared file is kept
  // until its batch of pairs is done, so it keeps only the tokens it has.
  traced->tokens.shrink_to_fit();
  KeyedTokens keyed = key_tokens(traced->tokens);
  std::vector<bool> starter = starter_tokens(keyed, starter_grams);
  return EvidenceSource{text, *std::move(traced), std::move(keyed), std::move(starter), TextPositions(text)};
}

std::expected<PairEvidence, std::string> pair_evidence(const Engine& engine, const EvidenceSource& a,
                                                       const EvidenceSource& b) {
  const auto account = engine.account(a.traced.encoding, b.traced.encoding);
  if (!account) return std::unexpected(std::string(account.error().code()));

  PairEvidence evidence;
  std::uint64_t matched = 0;
  for (const TokenRun& run : matching_runs(a.keyed, b.keyed, a.starter, b.starter)) {
    evidence.fragments.push_back({span_of(a, run.a_first, run.a_first + run.length - 1),
                                  span_of(b, run.b_first, run.b_first + run.length - 1), run.length});
    matched += run.length;
  }
  evidence.coverage_a = coverage(matched, a.starter);
  evidence.coverage_b = coverage(matched, b.starter);
  evidence.starter_a = starter_spans(a);
  evidence.starter_b = starter_spans(b);

  evidence.bias = account->bias;
  evidence.logit = account->logit;
  const auto& weights = engine.model().parameters().output_weights;
  for (std::size_t f = 0; f < inference::kFilters; ++f) {
    evidence.terms[f] = FilterTerm{.weight = weights[f],
                                   .a_value = a.traced.encoding.features[f],
                                   .b_value = b.traced.encoding.features[f],
                                   .term = account->terms[f],
                                   .a = window_place(a, f),
                                   .b = window_place(b, f)};
  }
  return evidence;
}

}  // namespace tessil::cli
