/*
 * Finds the passages two token streams share. Tokens are hashed to keys, keys to rolling grams,
 * and winnowing thins the grams to a few fingerprints per file. `matching_runs` pairs positions
 * with equal fingerprints, grows each pair into a maximal run of equal keys, cuts out masked
 * tokens and lays the rest without overlap. Gram i starts at token i throughout, so positions,
 * masks and runs share one index space, and the same `gram_tokens` must be used to build the grams
 * and to read them.
 */
#include "cli/compare/fingerprints.h"

#include <algorithm>
#include <map>
#include <queue>
#include <set>
#include <string_view>
#include <unordered_map>

#include "engine/lexer/grammar.h"

namespace tessil::cli {
namespace {

// A hash occurring more often than this in both files (a line of
// boilerplate repeated many times) seeds nothing: it would only multiply
// seeds of the same runs.
constexpr std::size_t kMaxSeedsPerHash = 64;

std::uint64_t fnv1a(std::string_view bytes) noexcept {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : bytes) {
    // Plain char may be signed: without the cast a byte from 0x80 up would sign-extend and flip
    // the upper 56 bits too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// splitmix64's finaliser: spreads a polynomial hash so that window minima
// fall evenly.
std::uint64_t mix(std::uint64_t x) noexcept {
  // Each step is invertible modulo 2^64, so different inputs stay different.
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Counts the equal keys strictly before p and q. Testing `p > back` first keeps the unsigned index
// from wrapping at the start of a file.
std::uint32_t extend_left(const KeyedTokens& a, const KeyedTokens& b, std::uint32_t p, std::uint32_t q) {
  std::uint32_t back = 0;
  while (p > back && q > back && a.keys[p - back - 1] == b.keys[q - back - 1]) ++back;
  return back;
}

std::uint32_t extend_right(const KeyedTokens& a, const KeyedTokens& b, std::uint32_t p, std::uint32_t q) {
  std::uint32_t length = 0;
  while (p + length < a.keys.size() && q + length < b.keys.size() && a.keys[p + length] == b.keys[q + length]) {
    ++length;
  }
  return length;
}

// Pieces of `run` with no token marked on either side, at least `minimum` long.
void append_free_pieces(const TokenRun& run, const std::vector<bool>& marked_a, const std::vector<bool>& marked_b,
                        std::size_t minimum, std::vector<TokenRun>& out) {
  std::uint32_t start = 0;
  // The extra step at `run.length` closes the last piece, and is tested first so that the masks
  // aren't read past the run. With length 20, minimum 8 and only offset 8 marked, the pieces are
  // offsets 0-7 and 9-19.
  for (std::uint32_t i = 0; i <= run.length; ++i) {
    const bool blocked = i == run.length || marked_a[run.a_first + i] || marked_b[run.b_first + i];
    if (!blocked) continue;
    if (i - start >= minimum) out.push_back({run.a_first + start, run.b_first + start, i - start});
    start = i + 1;
  }
}

}  // namespace

KeyedTokens key_tokens(const lexer::TokenStream& tokens, std::size_t gram_tokens) {
  KeyedTokens keyed;
  keyed.keys.reserve(tokens.size());
  for (const lexer::Token& token : tokens) keyed.keys.push_back(fnv1a(lexer::canonical_key(token)));
  keyed.grams = gram_hashes(keyed.keys, gram_tokens);
  return keyed;
}

std::vector<std::uint64_t> gram_hashes(const std::vector<std::uint64_t>& keys, std::size_t gram_tokens) {
  std::vector<std::uint64_t> grams;
  // Also keeps the unsigned subtraction in `reserve` below from wrapping.
  if (keys.size() < gram_tokens) return grams;
  // Polynomial rolling hash over the k key hashes, then mixed.
  constexpr std::uint64_t kBase = 0x100000001B3ULL;
  std::uint64_t top = 1;  // kBase^(k-1)
  for (std::size_t i = 1; i < gram_tokens; ++i) top *= kBase;
  std::uint64_t rolling = 0;
  grams.reserve(keys.size() - gram_tokens + 1);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // The oldest key leaves before the multiplication, while its weight is still `top`. For k = 3,
    // k0\*B^2 + k1\*B + k2 loses k0\*B^2 and then becomes k1\*B^2 + k2\*B + k3. Unsigned
    // wraparound keeps this exact modulo 2^64.
    if (i >= gram_tokens) rolling -= keys[i - gram_tokens] * top;
    rolling = rolling * kBase + keys[i];
    if (i + 1 >= gram_tokens) grams.push_back(mix(rolling));
  }
  return grams;
}

std::vector<Fingerprint> winnow(const std::vector<std::uint64_t>& grams, std::size_t window) {
  std::vector<Fingerprint> chosen;
  if (grams.empty()) return chosen;
  // Five grams with a window of 4 make two windows; three grams make a single window of width 3.
  const std::size_t windows = grams.size() >= window ? grams.size() - window + 1 : 1;
  const std::size_t width = std::min(window, grams.size());
  for (std::size_t start = 0; start < windows; ++start) {
    std::size_t minimum = start;
    for (std::size_t i = start; i < start + width; ++i) {
      if (grams[i] <= grams[minimum]) minimum = i;
    }
    // The chosen position never moves left as the window slides, so comparing with the last one is
    // enough to keep each position once.
    if (chosen.empty() || chosen.back().position != minimum) {
      chosen.push_back({grams[minimum], static_cast<std::uint32_t>(minimum)});
    }
  }
  return chosen;
}

std::vector<std::uint64_t> index_hashes(const KeyedTokens& file, const std::unordered_set<std::uint64_t>& starter_grams,
                                        std::size_t window) {
  std::vector<std::uint64_t> hashes;
  // Starter grams are dropped only after winnowing: they still compete for the minimum, and a
  // window they win adds nothing.
  for (const Fingerprint& print : winnow(file.grams, window)) {
    if (!starter_grams.contains(print.hash)) hashes.push_back(print.hash);
  }
  // `std::unique` removes only adjacent duplicates, so the sort must come first.
  std::sort(hashes.begin(), hashes.end());
  hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
  return hashes;
}

std::vector<bool> tokens_covered_by(const KeyedTokens& file, const std::unordered_set<std::uint64_t>& starter_grams,
                                    std::size_t gram_tokens) {
  std::vector<bool> starter(file.keys.size(), false);
  if (starter_grams.empty()) return starter;
  for (std::size_t i = 0; i < file.grams.size(); ++i) {
    if (!starter_grams.contains(file.grams[i])) continue;
    for (std::size_t t = i; t < i + gram_tokens; ++t) starter[t] = true;
  }
  return starter;
}

std::vector<TokenRun> matching_runs(const KeyedTokens& a, const KeyedTokens& b, const std::vector<bool>& starter_a,
                                    const std::vector<bool>& starter_b, std::size_t gram_tokens, std::size_t window) {
  const std::vector<Fingerprint> prints_a = winnow(a.grams, window);
  const std::vector<Fingerprint> prints_b = winnow(b.grams, window);
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> in_b;
  for (const Fingerprint& print : prints_b) in_b[print.hash].push_back(print.position);
  std::unordered_map<std::uint64_t, std::size_t> count_a;
  for (const Fingerprint& print : prints_a) ++count_a[print.hash];

  // Maximal runs found so far, by diagonal (b - a), to skip seeds inside them.
  std::map<std::int64_t, std::vector<TokenRun>> by_diagonal;
  std::vector<TokenRun> runs;
  for (const Fingerprint& print : prints_a) {
    const auto found = in_b.find(print.hash);
    // The limit applies to the product of both counts, the number of seed pairs: 8 by 8 is still
    // used, 9 by 8 is skipped.
    if (found == in_b.end() || found->second.size() * count_a[print.hash] > kMaxSeedsPerHash) continue;
    for (const std::uint32_t q : found->second) {
      const std::uint32_t p = print.position;
      // Signed, because q may lie before p: p = 10 and q = 4 give diagonal -6. On one diagonal p
      // fixes q, so the test below needs only A's range.
      auto& diagonal = by_diagonal[static_cast<std::int64_t>(q) - static_cast<std::int64_t>(p)];
      const bool known = std::any_of(diagonal.begin(), diagonal.end(), [&](const TokenRun& run) {
        return p >= run.a_first && p < run.a_first + run.length;
      });
      if (known) continue;
      // Equal hashes are only a hint: the keys themselves must agree.
      if (extend_right(a, b, p, q) < gram_tokens) continue;
      const std::uint32_t back = extend_left(a, b, p, q);
      // With p = 10, q = 4, 3 equal keys before and 12 from there on, the run is {7, 1, 15}.
      const TokenRun run{p - back, q - back, back + extend_right(a, b, p, q)};
      diagonal.push_back(run);
      runs.push_back(run);
    }
  }

  // Longest first (then by position): each token belongs to one fragment; a
  // run that overlaps fragments already laid goes back as its free pieces.
  const auto shorter = [](const TokenRun& x, const TokenRun& y) {
    // The queue's top is its greatest element, so ordering by "shorter" yields the longest run;
    // the reversed position tests put the earlier run first among equals.
    if (x.length != y.length) return x.length < y.length;
    if (x.a_first != y.a_first) return x.a_first > y.a_first;
    return x.b_first > y.b_first;
  };
  std::vector<bool> used_a(a.keys.size(), false);
  std::vector<bool> used_b(b.keys.size(), false);
  std::priority_queue<TokenRun, std::vector<TokenRun>, decltype(shorter)> queue(shorter);
  // Excluded tokens split the runs before any is laid, so length is compared on what remains. Each
  // mask needs one entry per token of its file.
  for (const TokenRun& run : runs) {
    std::vector<TokenRun> pieces;
    append_free_pieces(run, starter_a, starter_b, gram_tokens, pieces);
    for (const TokenRun& piece : pieces) queue.push(piece);
  }
  std::vector<TokenRun> laid;
  while (!queue.empty()) {
    const TokenRun run = queue.top();
    queue.pop();
    bool free = true;
    for (std::uint32_t i = 0; i < run.length && free; ++i) free = !used_a[run.a_first + i] && !used_b[run.b_first + i];
    if (!free) {
      std::vector<TokenRun> pieces;
      append_free_pieces(run, used_a, used_b, gram_tokens, pieces);
      // Pieces are requeued rather than laid at once, since a longer run may be waiting: a
      // 20-token run with its first 5 used returns as 15, behind a queued 18. Every piece is
      // shorter than its run, so the loop ends.
      for (const TokenRun& piece : pieces) queue.push(piece);
      continue;
    }
    for (std::uint32_t i = 0; i < run.length; ++i) used_a[run.a_first + i] = used_b[run.b_first + i] = true;
    laid.push_back(run);
  }
  // Runs were laid by length; callers get them in A's order.
  std::sort(laid.begin(), laid.end(), [](const TokenRun& x, const TokenRun& y) {
    return x.a_first != y.a_first ? x.a_first < y.a_first : x.b_first < y.b_first;
  });
  return laid;
}

}  // namespace tessil::cli
