// Matching fragments of two token streams by winnowing (Schleimer, Wilkerson
// and Aiken): hash every run of kGramTokens canonical keys (the keys the
// model sees: names, numbers and strings collapsed, so renaming changes
// nothing), keep the minimum hash of every kWinnowWindow consecutive ones as
// a file's fingerprints, and seed a match wherever the two files share one.
// Each seed is then extended token by token to the maximal run of equal
// keys, runs are laid out greedily longest first without overlap, and
// tokens covered by a gram of a starter-code file are cut out.
//
// Guarantee: every shared run of at least kGramTokens + kWinnowWindow - 1
// tokens (11) is found; no run shorter than kGramTokens is reported.
//
// k = 8 and w = 4 were chosen on classroom folders of the train split of
// the same-task corpus (independent solutions of one task, with disguised
// copies planted): beside k = 15, w = 8 they raise the precision at k of
// puzzles from 0.94 to 0.97 (control-flow rewrites and padding cut fewer
// 8-grams than 15-grams), with as few false alarms at the threshold; k = 5
// or 6 admit more false alarms, a window of 8 loses copies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/lexer/scanner.h"

namespace tessil::cli {

inline constexpr std::size_t kGramTokens = 8;
inline constexpr std::size_t kWinnowWindow = 4;

// A file's tokens as the matcher sees them.
struct KeyedTokens {
  std::vector<std::uint64_t> keys;   // hash of each token's canonical key
  std::vector<std::uint64_t> grams;  // hash of keys[i .. i+k-1], for each i that has k tokens
};

[[nodiscard]] KeyedTokens key_tokens(const lexer::TokenStream& tokens, std::size_t gram_tokens = kGramTokens);

// The hash of every run of `gram_tokens` consecutive keys, in order.
[[nodiscard]] std::vector<std::uint64_t> gram_hashes(const std::vector<std::uint64_t>& keys,
                                                     std::size_t gram_tokens = kGramTokens);

struct Fingerprint {
  std::uint64_t hash = 0;
  std::uint32_t position = 0;  // index of the gram's first token
};

// The winnowed fingerprints of `grams`: per window of `window` grams, the
// minimum (the rightmost of equal minima), each position once, in order.
[[nodiscard]] std::vector<Fingerprint> winnow(const std::vector<std::uint64_t>& grams,
                                              std::size_t window = kWinnowWindow);

// A run of equal keys: tokens a_first.. and b_first.., `length` of each.
struct TokenRun {
  std::uint32_t a_first = 0;
  std::uint32_t b_first = 0;
  std::uint32_t length = 0;

  friend bool operator==(const TokenRun&, const TokenRun&) = default;
};

// What a file brings to the fingerprint index: the hashes of its winnowed
// grams that are not in `starter_grams`, sorted, each once.
[[nodiscard]] std::vector<std::uint64_t> index_hashes(const KeyedTokens& file,
                                                      const std::unordered_set<std::uint64_t>& starter_grams,
                                                      std::size_t window = kWinnowWindow);

// Tokens covered by a gram whose hash is in `grams` (of starter code, or of
// the code the task forces).
[[nodiscard]] std::vector<bool> tokens_covered_by(const KeyedTokens& file,
                                                  const std::unordered_set<std::uint64_t>& grams,
                                                  std::size_t gram_tokens = kGramTokens);

// The matching runs of A and B, none overlapping another in either file,
// no token of either mask (starter or task-forced code) inside one, each at least `gram_tokens`
// long; sorted by their position in A.
[[nodiscard]] std::vector<TokenRun> matching_runs(const KeyedTokens& a, const KeyedTokens& b,
                                                  const std::vector<bool>& excluded_a,
                                                  const std::vector<bool>& excluded_b,
                                                  std::size_t gram_tokens = kGramTokens,
                                                  std::size_t window = kWinnowWindow);

}  // namespace tessil::cli
