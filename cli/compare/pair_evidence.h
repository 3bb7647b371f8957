// The evidence behind one listed pair: its matching fragments, with the
// starter code and the code the task forces cut out of them
// (fingerprints.h), the share of each file they cover, and, when asked, the
// model's own account: per filter, the window of each
// file where the filter's maximum was reached and its exact term of the
// logit. The account is what the network compared, summed in its order to
// the very logit it gave; it is not an explanation of why, nor a proof of
// copying.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cli/compare/code_units.h"
#include "cli/compare/fingerprints.h"
#include "cli/compare/text_positions.h"
#include "engine/engine.h"

namespace tessil::cli {

// A half-open byte range and the lines of its first and last byte.
struct SourceSpan {
  std::uint32_t start_byte = 0;
  std::uint32_t end_byte = 0;
  std::uint32_t start_line = 1;
  std::uint32_t end_line = 1;

  friend bool operator==(const SourceSpan&, const SourceSpan&) = default;
};

struct Fragment {
  SourceSpan a;
  SourceSpan b;
  std::uint32_t tokens = 0;

  friend bool operator==(const Fragment&, const Fragment&) = default;
};

// A filter window's three tokens in the source; the end column is the one
// just past the last character.
struct WindowPlace {
  std::uint16_t window = 0;
  std::uint32_t start_byte = 0;
  std::uint32_t end_byte = 0;
  TextPosition start;
  TextPosition end;

  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

struct FilterTerm {
  float weight = 0.0F;
  float a_value = 0.0F;
  float b_value = 0.0F;
  float term = 0.0F;             // weight * |a_value - b_value|
  std::optional<WindowPlace> a;  // nothing when the filter is 0 on the source (no valid window, or none positive)
  std::optional<WindowPlace> b;

  friend bool operator==(const FilterTerm&, const FilterTerm&) = default;
};

struct ModelAccount {
  float bias = 0.0F;
  float logit = 0.0F;  // bias + the terms in filter order: the pair's logit bit for bit
  std::array<FilterTerm, inference::kFilters> terms{};
};

// A unit of one side (code_units.h) and its best match on the other: the
// unit there that the model scores highest against it (the first of
// equals), each unit encoded alone exactly as `analyze` encodes a source.
struct UnitMatch {
  CodeUnit unit;
  SourceSpan span;
  std::uint32_t match = 0;  // index into the other side's units
  ModelOutput model;
  std::optional<inference::LogitAccount> account;  // when asked
};

struct PairEvidence {
  std::vector<Fragment> fragments;  // in A's order
  std::uint64_t shared_tokens = 0;  // tokens in fragments, the same on both sides
  double coverage_a = 0.0;          // shared tokens / tokens outside starter and task-forced code
  double coverage_b = 0.0;
  std::vector<SourceSpan> starter_a;
  std::vector<SourceSpan> starter_b;
  std::vector<SourceSpan> task_forced_a;  // outside starter code
  std::vector<SourceSpan> task_forced_b;
  std::optional<ModelAccount> account;
  std::vector<UnitMatch> units_a;  // with the account: every unit of A, in order, with its best match in B
  std::vector<UnitMatch> units_b;

  // The fragment with the most tokens (the first of equals), if any.
  [[nodiscard]] const Fragment* longest() const noexcept;
};

// The grams of the code taken out of the verdict.
struct ExcludedGrams {
  std::unordered_set<std::uint64_t> starter;      // every gram of the starter files
  std::unordered_set<std::uint64_t> task_forced;  // the fingerprints the task forces
};

// One file made ready for evidence; `text` must outlive it.
struct EvidenceSource {
  std::string_view text;
  TracedEncoding traced;
  KeyedTokens keyed;
  std::vector<bool> starter;
  std::vector<bool> task_forced;         // not starter
  std::vector<bool> excluded;            // either
  std::vector<Fingerprint> kept_prints;  // winnowed, neither starter nor task-forced
  TextPositions positions;
  std::vector<CodeUnit> units;
  std::vector<SourceEncoding> unit_encodings;  // one per unit
};

// Traces `text` (which must pass the engine's source contract; `cache` as
// Engine::trace takes it), keys its tokens, marks what the excluded grams
// cover and, `with_units`, encodes each of its units. An engine failure is
// its code.
[[nodiscard]] std::expected<EvidenceSource, std::string> prepare_evidence_source(
    const Engine& engine, std::string_view text, const ExcludedGrams& excluded,
    inference::TrigramCache* cache = nullptr, bool with_units = true);

// The fragments and coverage of a pair and, when `with_account` (its
// sources prepared with their units), the model's account: of the whole
// files, and each unit's best match with the account of that match. The
// fragments and the coverage leave out starter code and task-forced code,
// save under a fingerprint that both files hold outside either: the
// similarity counts such fingerprints, so the fragments show them. For a pair
// `nearly_the_same` as a whole (similarity.h) they take in all the
// task-forced code, for it is what makes the pair similar.
[[nodiscard]] std::expected<PairEvidence, std::string> pair_evidence(const Engine& engine, const EvidenceSource& a,
                                                                     const EvidenceSource& b, bool with_account = true,
                                                                     bool nearly_the_same = false);

}  // namespace tessil::cli
