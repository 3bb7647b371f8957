// A mutation fuzzer for compilers without libFuzzer: starts from the
// target's seeds, mutates a random corpus member (bit flips, interesting
// bytes, inserts, deletes, copies, splices), runs the target under the
// sanitizers and keeps an input whose outcome signature is new.
//   <target> [runs] [random seed]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>

#include "engine/fuzz/fuzz_target.h"

namespace {

using Input = std::vector<std::uint8_t>;

Input mutate(const Input& base, const std::vector<Input>& corpus, std::mt19937_64& random) {
  Input out = base;
  auto pick = [&](std::size_t bound) {
    return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random);
  };
  const std::size_t steps = 1 + pick(4);
  for (std::size_t step = 0; step < steps; ++step) {
    switch (pick(7)) {
      case 0:
        if (!out.empty()) out[pick(out.size())] ^= static_cast<std::uint8_t>(1U << pick(8));
        break;
      case 1: {
        static constexpr std::uint8_t kInteresting[] = {0,   1,   2,   0x7F, 0x80, 0xFF, '"', '{', '}', '[', ']',
                                                        ',', ':', '-', '.',  'e',  '0',  '9', 'a', 'A', ' ', '\\'};
        if (!out.empty()) out[pick(out.size())] = kInteresting[pick(std::size(kInteresting))];
        break;
      }
      case 2: {
        const std::size_t at = pick(out.size() + 1);
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(pick(256)));
        break;
      }
      case 3:
        if (!out.empty()) {
          const std::size_t at = pick(out.size());
          const std::size_t length = std::min(out.size() - at, 1 + pick(16));
          out.erase(out.begin() + static_cast<std::ptrdiff_t>(at),
                    out.begin() + static_cast<std::ptrdiff_t>(at + length));
        }
        break;
      case 4:
        if (!out.empty()) {
          const std::size_t from = pick(out.size());
          const std::size_t length = std::min(out.size() - from, 1 + pick(64));
          const Input chunk(out.begin() + static_cast<std::ptrdiff_t>(from),
                            out.begin() + static_cast<std::ptrdiff_t>(from + length));
          out.insert(out.begin() + static_cast<std::ptrdiff_t>(pick(out.size() + 1)), chunk.begin(), chunk.end());
        }
        break;
      case 5: {
        const Input& other = corpus[pick(corpus.size())];
        const std::size_t cut = pick(std::min(out.size(), other.size()) + 1);
        out.resize(cut);
        out.insert(out.end(), other.begin() + static_cast<std::ptrdiff_t>(std::min(cut, other.size())), other.end());
        break;
      }
      default:  // a little-endian word overwritten: header fields, lengths
        if (out.size() >= 8) {
          const std::size_t at = pick(out.size() - 7);
          const std::uint64_t word = pick(2) ? pick(300) : random();
          for (std::size_t i = 0; i < 8; ++i) out[at + i] = static_cast<std::uint8_t>(word >> (8 * i));
        }
        break;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned long runs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  std::mt19937_64 random(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
  std::vector<Input> corpus = tessil::fuzz::seeds();
  std::set<std::uint32_t> seen;
  for (const Input& seed : corpus) {
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    seen.insert(tessil::fuzz::outcome_signature(seed.data(), seed.size()));
  }
  for (unsigned long run = 0; run < runs; ++run) {
    const Input& base = corpus[std::uniform_int_distribution<std::size_t>(0, corpus.size() - 1)(random)];
    const Input input = mutate(base, corpus, random);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    if (seen.insert(tessil::fuzz::outcome_signature(input.data(), input.size())).second) corpus.push_back(input);
  }
  std::printf("%lu runs, %zu inputs in the corpus, %zu outcomes seen\n", runs, corpus.size(), seen.size());
  return 0;
}
