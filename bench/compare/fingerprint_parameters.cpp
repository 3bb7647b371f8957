// Chooses the fingerprint parameters of `tessil compare` by measurement: for
// each gram length k and window w, the share of tokens matched between
// unrelated files (noise: coincidental runs of the coarse keys) and between a
// file and an edited copy of it (recall: one token changed every 40, and the
// two halves swapped). Prints a table; run it on a folder of Python files:
//   build/bench/fingerprint_parameters /usr/lib/python3.11
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/compare/fingerprints.h"
#include "cli/source_file.h"
#include "engine/lexer/scanner.h"

namespace {

using tessil::cli::KeyedTokens;

// A copy with one key changed every 40 tokens and its halves swapped.
KeyedTokens edited_copy(const KeyedTokens& original, std::size_t k) {
  KeyedTokens copy;
  copy.keys = original.keys;
  for (std::size_t i = 20; i < copy.keys.size(); i += 40) copy.keys[i] ^= 0x9E3779B97F4A7C15ULL;
  std::rotate(copy.keys.begin(), copy.keys.begin() + static_cast<std::ptrdiff_t>(copy.keys.size() / 2),
              copy.keys.end());
  copy.grams = tessil::cli::gram_hashes(copy.keys, k);
  return copy;
}

double matched_share(const KeyedTokens& a, const KeyedTokens& b, std::size_t k, std::size_t w) {
  const std::vector<bool> none_a(a.keys.size(), false);
  const std::vector<bool> none_b(b.keys.size(), false);
  std::uint64_t matched = 0;
  for (const auto& run : tessil::cli::matching_runs(a, b, none_a, none_b, k, w)) matched += run.length;
  return a.keys.empty() ? 0.0 : static_cast<double>(matched) / static_cast<double>(a.keys.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path root = argc > 1 ? argv[1] : "/usr/lib/python3.11";
  std::vector<std::string> texts;
  for (const auto& entry : std::filesystem::directory_iterator(root)) {
    if (entry.path().extension() != ".py") continue;
    if (auto text = tessil::cli::read_source_operand(entry.path().string())) texts.push_back(*std::move(text));
  }
  std::sort(texts.begin(), texts.end());
  if (texts.size() > 120) texts.resize(120);
  std::vector<tessil::lexer::TokenStream> streams;
  for (const std::string& text : texts) streams.push_back(*tessil::lexer::scan(text));

  std::printf("%4s %4s %14s %14s %12s\n", "k", "w", "noise (mean)", "noise (max)", "recall");
  for (const std::size_t k : {6, 8, 10, 12, 15, 20, 25}) {
    std::vector<KeyedTokens> keyed;
    for (const auto& stream : streams) keyed.push_back(tessil::cli::key_tokens(stream, k));
    for (const std::size_t w : {4, 8, 12, 17}) {
      double noise = 0.0;
      double worst = 0.0;
      std::size_t pairs = 0;
      double recall = 0.0;
      for (std::size_t i = 0; i < keyed.size(); ++i) {
        recall += matched_share(keyed[i], edited_copy(keyed[i], k), k, w);
        // Each file against its next neighbours by name: unrelated modules.
        for (std::size_t j = i + 1; j < std::min(keyed.size(), i + 6); ++j) {
          const double share = matched_share(keyed[i], keyed[j], k, w);
          noise += share;
          worst = std::max(worst, share);
          ++pairs;
        }
      }
      std::printf("%4zu %4zu %13.2f%% %13.2f%% %11.2f%%\n", k, w, 100.0 * noise / static_cast<double>(pairs),
                  100.0 * worst, 100.0 * recall / static_cast<double>(keyed.size()));
    }
  }
  return 0;
}
