/*
 * Prepares a source text once and then compares two prepared sources at a time.
 * prepare_evidence_source does the per-file work: tracing, keying, marking excluded tokens,
 * winnowing, encoding the units. pair_evidence reads two such sources without changing them, so
 * one prepared source can serve many pairs. Masks, runs and units all count in indices of the
 * traced tokens, and span_of turns those into bytes and lines. An engine failure ends the call
 * with the engine's code as the error, and the partial result is dropped.
 */
#include "cli/compare/pair_evidence.h"

#include <algorithm>

namespace tessil::cli {
namespace {

// Both token indices are inclusive and must lie inside the token list, since the lookups are
// unchecked; a one-token span passes the same index twice.
SourceSpan span_of(const EvidenceSource& source, std::uint32_t first_token, std::uint32_t last_token) {
  const std::uint32_t start = source.traced.tokens[first_token].start;
  const std::uint32_t end = source.traced.tokens[last_token].end;
  return {start, end, source.positions.at(start).line, source.positions.last_line(start, end)};
}

// Joins neighbouring marked tokens into one span: marks 0 1 1 0 1 give the spans of tokens 1 to 2
// and 4 to 4. The loop header has no step, so both branches must move i on.
std::vector<SourceSpan> marked_spans(const EvidenceSource& source, const std::vector<bool>& marked) {
  std::vector<SourceSpan> spans;
  const auto n = static_cast<std::uint32_t>(marked.size());
  for (std::uint32_t i = 0; i < n;) {
    if (!marked[i]) {
      ++i;
      continue;
    }
    std::uint32_t last = i;
    while (last + 1 < n && marked[last + 1]) ++last;
    spans.push_back(span_of(source, i, last));
    i = last + 1;
  }
  return spans;
}

// The excluded tokens leave the denominator: 30 matched tokens in a file of 100 with 40 excluded
// give 30 / 60 = 0.5. With nothing left to cover, the share is 0.
double coverage(std::uint64_t matched, const std::vector<bool>& excluded) {
  const auto own = static_cast<std::uint64_t>(std::count(excluded.begin(), excluded.end(), false));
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

// Bias, logit and terms are copied from the account, not computed again, so `a` and `b` must be
// the sources it was made from, in that order.
ModelAccount model_account(const Engine& engine, const inference::LogitAccount& account, const EvidenceSource& a,
                           const EvidenceSource& b) {
  ModelAccount model{.bias = account.bias, .logit = account.logit, .terms = {}};
  const auto& weights = engine.model().parameters().output_weights;
  for (std::size_t f = 0; f < inference::kFilters; ++f) {
    model.terms[f] = FilterTerm{.weight = weights[f],
                                .a_value = a.traced.encoding.features[f],
                                .b_value = b.traced.encoding.features[f],
                                .term = account.terms[f],
                                .a = window_place(a, f),
                                .b = window_place(b, f)};
  }
  return model;
}

// Each unit of `from` with the unit of `to` the model scores highest
// against it.
std::expected<std::vector<UnitMatch>, std::string> best_matches(const Engine& engine, const EvidenceSource& from,
                                                                const EvidenceSource& to, bool with_account) {
  std::vector<UnitMatch> matches;
  matches.reserve(from.units.size());
  for (std::size_t i = 0; i < from.units.size(); ++i) {
    const CodeUnit& unit = from.units[i];
    // Match 0 and the empty model are placeholders: if `to` has no units they stay, and the index
    // then points at nothing.
    UnitMatch best{unit, span_of(from, unit.first_token, unit.last_token), 0, {}, std::nullopt};
    for (std::size_t j = 0; j < to.units.size(); ++j) {
      const auto output = engine.score(from.unit_encodings[i], to.unit_encodings[j]);
      if (!output) return std::unexpected(std::string(output.error().code()));
      // The first candidate is taken whatever its score, and the strict comparison keeps the
      // earliest of equals: 0.4, 0.7, 0.7 gives index 1.
      if (j == 0 || output->score > best.model.score) {
        best.match = static_cast<std::uint32_t>(j);
        best.model = *output;
      }
    }
    // The account is made for the winner alone, after the search. Without the check for units,
    // index 0 would be read from an empty list.
    if (with_account && !to.units.empty()) {
      auto account = engine.account(from.unit_encodings[i], to.unit_encodings[best.match]);
      if (!account) return std::unexpected(std::string(account.error().code()));
      best.account = *std::move(account);
    }
    matches.push_back(std::move(best));
  }
  return matches;
}

// What `self` leaves out of its fragments against `other`: starter code,
// and task-forced code but under a fingerprint that both hold outside
// either, which the similarity counts.
std::vector<bool> left_out(const EvidenceSource& self, const EvidenceSource& other) {
  std::unordered_set<std::uint64_t> theirs;
  for (const Fingerprint& print : other.kept_prints) theirs.insert(print.hash);
  std::vector<bool> excluded = self.excluded;
  for (const Fingerprint& print : self.kept_prints) {
    if (!theirs.contains(print.hash)) continue;
    for (std::size_t t = print.position; t < print.position + kGramTokens && t < excluded.size(); ++t) {
      // Taking over the starter mark instead of writing false lets task-forced tokens back in
      // while starter tokens under the same print stay out.
      excluded[t] = self.starter[t];
    }
  }
  return excluded;
}

}  // namespace

const Fragment* PairEvidence::longest() const noexcept {
  const Fragment* best = nullptr;
  for (const Fragment& fragment : fragments) {
    if (!best || fragment.tokens > best->tokens) best = &fragment;
  }
  return best;
}

std::expected<EvidenceSource, std::string> prepare_evidence_source(const Engine& engine, std::string_view text,
                                                                   const ExcludedGrams& excluded,
                                                                   inference::TrigramCache* cache, bool with_units) {
  auto traced = engine.trace(text, cache);
  if (!traced) return std::unexpected(std::string(traced.error().code()));
  // The scanner reserves a token for every byte; a prepared file is kept
  // until its batch of pairs is done, so it keeps only the tokens it has.
  traced->tokens.shrink_to_fit();
  KeyedTokens keyed = key_tokens(traced->tokens);
  std::vector<bool> starter = tokens_covered_by(keyed, excluded.starter);
  std::vector<bool> task_forced = tokens_covered_by(keyed, excluded.task_forced);
  std::vector<bool> either(starter.size());
  for (std::size_t i = 0; i < starter.size(); ++i) {
    // Starter wins where both cover a token, so the two masks never overlap and their spans do not
    // list code twice.
    if (starter[i]) task_forced[i] = false;
    either[i] = starter[i] || task_forced[i];
  }
  std::vector<Fingerprint> kept_prints = winnow(keyed.grams);
  // Winnowing has already run over all the grams; dropping the excluded ones before it would
  // change which grams it picks.
  std::erase_if(kept_prints, [&](const Fingerprint& print) {
    return excluded.starter.contains(print.hash) || excluded.task_forced.contains(print.hash);
  });
  std::vector<CodeUnit> units = with_units ? code_units(text, traced->tokens) : std::vector<CodeUnit>();
  std::vector<SourceEncoding> unit_encodings;
  unit_encodings.reserve(units.size());
  for (const CodeUnit& unit : units) {
    const std::uint32_t start = traced->tokens[unit.first_token].start;
    auto encoding = engine.encode(text.substr(start, traced->tokens[unit.last_token].end - start), cache);
    if (!encoding) return std::unexpected(std::string(encoding.error().code()));
    unit_encodings.push_back(*encoding);
  }
  // The fields are filled by position, and three masks of one type stand side by side: swapping
  // two would still compile.
  return EvidenceSource{text,
                        *std::move(traced),
                        std::move(keyed),
                        std::move(starter),
                        std::move(task_forced),
                        std::move(either),
                        std::move(kept_prints),
                        TextPositions(text),
                        std::move(units),
                        std::move(unit_encodings)};
}

std::expected<PairEvidence, std::string> pair_evidence(const Engine& engine, const EvidenceSource& a,
                                                       const EvidenceSource& b, bool with_account,
                                                       bool nearly_the_same) {
  PairEvidence evidence;
  const std::vector<bool> excluded_a = nearly_the_same ? a.starter : left_out(a, b);
  const std::vector<bool> excluded_b = nearly_the_same ? b.starter : left_out(b, a);
  for (const TokenRun& run : matching_runs(a.keyed, b.keyed, excluded_a, excluded_b)) {
    // span_of takes an inclusive last token, hence the - 1: a run of 5 from token 10 ends at token
    // 14.
    evidence.fragments.push_back({span_of(a, run.a_first, run.a_first + run.length - 1),
                                  span_of(b, run.b_first, run.b_first + run.length - 1), run.length});
    evidence.shared_tokens += run.length;
  }
  evidence.coverage_a = coverage(evidence.shared_tokens, excluded_a);
  evidence.coverage_b = coverage(evidence.shared_tokens, excluded_b);
  // These spans come from the files' own masks, not the pair's: code that left_out let back into
  // the fragments is still listed as task-forced.
  evidence.starter_a = marked_spans(a, a.starter);
  evidence.starter_b = marked_spans(b, b.starter);
  evidence.task_forced_a = marked_spans(a, a.task_forced);
  evidence.task_forced_b = marked_spans(b, b.task_forced);
  if (with_account) {
    const auto account = engine.account(a.traced.encoding, b.traced.encoding);
    if (!account) return std::unexpected(std::string(account.error().code()));
    evidence.account = model_account(engine, *account, a, b);
  }
  if (!with_account) return evidence;
  // Both directions are searched because best matches need not be mutual: A's unit 0 may fit B's
  // unit 2 best while B's unit 2 fits A's unit 1 better.
  auto units_a = best_matches(engine, a, b, with_account);
  if (!units_a) return std::unexpected(units_a.error());
  auto units_b = best_matches(engine, b, a, with_account);
  if (!units_b) return std::unexpected(units_b.error());
  evidence.units_a = *std::move(units_a);
  evidence.units_b = *std::move(units_b);
  return evidence;
}

}  // namespace tessil::cli
