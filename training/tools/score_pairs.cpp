// tessil_score_pairs: loads the model through the engine's real load path and
// scores pairs of sources with `Engine::analyse`, as the application would.
//
//   tessil_score_pairs E10.bin vocabulary.json SHA256_HEX TEXTS.bin PAIRS.u32 OUT_PREFIX [THREADS]
//
// PAIRS.u32 holds u32 text indexes a0 b0 a1 b1 ... into the pack. Writes
// OUT_PREFIX.logits (f32 per pair) and OUT_PREFIX.scores (f64 per pair) and
// prints the loaded model's threshold and digests as one JSON line.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/hex.h"
#include "training/tools/text_pack.h"

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "tessil_score_pairs: %s\n", message.c_str());
  return 1;
}

std::optional<tessil::Digest> parse_digest(std::string_view hex) {
  tessil::Digest digest{};
  if (!tessil::decode_hex(hex, digest, tessil::HexLetters::EitherCase)) {
    return std::nullopt;
  }
  return digest;
}

struct Scores {
  std::vector<float> logits;
  std::vector<double> scores;
  std::vector<std::string> failures;
};

// Pairs [begin, end) into their slots of `out`; each thread owns its range.
void score_range(const tessil::Engine& engine, const std::vector<std::string_view>& texts,
                 std::span<const std::uint32_t> pairs, std::size_t begin, std::size_t end, Scores& out,
                 std::string& failure) {
  for (std::size_t i = begin; i < end; ++i) {
    const auto outcome = engine.analyse(texts[pairs[2 * i]], texts[pairs[2 * i + 1]]);
    if (!outcome.result) {
      failure = "pair " + std::to_string(i) + " failed with " + std::string(outcome.result.error().code());
      return;
    }
    out.logits[i] = outcome.result->logit;
    out.scores[i] = outcome.result->score;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7 && argc != 8) {
    std::fprintf(stderr,
                 "usage: tessil_score_pairs E10.bin vocabulary.json SHA256_HEX TEXTS.bin PAIRS.u32 OUT_PREFIX "
                 "[THREADS]\n");
    return 2;
  }
  const auto digest = parse_digest(argv[3]);
  if (!digest) {
    return fail("the artifact digest is not 64 hexadecimal digits");
  }
  auto config = tessil::EngineLoadConfig::create(argv[1], *digest, std::filesystem::path(argv[2]));
  if (!config) {
    return fail("the load configuration is refused");
  }
  auto engine = tessil::Engine::load(*std::move(config));
  if (!engine) {
    return fail("the engine refused the model: " + std::string(engine.error().code()));
  }
  auto pack = tessil::training::read_file(argv[4]);
  auto pair_file = tessil::training::read_file(argv[5]);
  if (!pack || !pair_file) {
    return fail(!pack ? pack.error() : pair_file.error());
  }
  auto texts = tessil::training::parse_text_pack(*pack);
  if (!texts) {
    return fail(texts.error());
  }
  if (pair_file->size() % 8 != 0) {
    return fail("the pair file is not a whole number of u32 pairs");
  }
  std::vector<std::uint32_t> pairs(pair_file->size() / 4);
  std::memcpy(pairs.data(), pair_file->data(), pair_file->size());
  if (std::ranges::any_of(pairs, [&](std::uint32_t index) { return index >= texts->size(); })) {
    return fail("a pair names a text beyond the pack");
  }

  std::size_t threads = 1;
  if (argc == 8) {
    const std::string_view text = argv[7];
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), threads);
    if (error != std::errc{} || end != text.data() + text.size() || threads == 0 || threads > 64) {
      return fail("THREADS must be a number from 1 to 64");
    }
  }
  const std::size_t count = pairs.size() / 2;
  Scores out{std::vector<float>(count), std::vector<double>(count), std::vector<std::string>(threads)};
  {
    std::vector<std::jthread> workers;
    for (std::size_t t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        score_range(*engine, *texts, pairs, count * t / threads, count * (t + 1) / threads, out, out.failures[t]);
      });
    }
  }
  for (const auto& failure : out.failures) {
    if (!failure.empty()) {
      return fail(failure);
    }
  }
  const std::string prefix = argv[6];
  auto logits = tessil::training::write_file(
      prefix + ".logits", {reinterpret_cast<const std::uint8_t*>(out.logits.data()), count * sizeof(float)});
  auto scores = tessil::training::write_file(
      prefix + ".scores", {reinterpret_cast<const std::uint8_t*>(out.scores.data()), count * sizeof(double)});
  if (!logits || !scores) {
    return fail(!logits ? logits.error() : scores.error());
  }
  std::printf("{\"pairs\":%zu,\"threshold\":%.17g,\"artifact_sha256\":\"%s\",\"vocabulary_digest\":\"%s\"}\n", count,
              engine->threshold(), tessil::to_hex(engine->artifact_digest()).c_str(),
              tessil::to_hex(*engine->vocabulary_digest()).c_str());
  return 0;
}
