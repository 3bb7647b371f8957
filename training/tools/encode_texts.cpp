// tessil_encode_texts: encodes every source of a text pack with the engine's
// scanner, vocabulary and sequence encoder, for the trainer and the baselines.
//
//   tessil_encode_texts VOCABULARY.json TEXTS.bin OUT_PREFIX
//
// Writes little-endian arrays numpy can memory-map:
//   OUT_PREFIX.ids          N x 1024 u8   the encoded sequence of each text
//   OUT_PREFIX.counts       N u64         its token count before truncation
//   OUT_PREFIX.keys         u32 each      every token's canonical key, interned
//                                         in order of first appearance
//   OUT_PREFIX.key_offsets  N + 1 u64     text i owns keys[off[i] .. off[i+1])
// A text that is not well-formed UTF-8 or that the encoder refuses is an
// error: the pipeline only packs sources the engine accepts.
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/lexer/grammar.h"
#include "engine/lexer/scanner.h"
#include "engine/representation/sequence.h"
#include "engine/representation/vocabulary.h"
#include "engine/utf8.h"
#include "training/tools/text_pack.h"

namespace {

namespace representation = tessil::representation;

struct Arrays {
  std::vector<std::uint8_t> ids;
  std::vector<std::uint8_t> counts;
  std::vector<std::uint8_t> keys;
  std::vector<std::uint8_t> key_offsets;
};

class KeyTable {
 public:
  std::uint32_t intern(std::string_view key) {
    auto [it, added] = ids_.try_emplace(std::string(key), static_cast<std::uint32_t>(ids_.size()));
    return it->second;
  }

 private:
  std::unordered_map<std::string, std::uint32_t> ids_;
};

bool encode_text(std::string_view text, const representation::Vocabulary& vocabulary, KeyTable& keys, Arrays& out) {
  if (tessil::check_utf8(text)) {
    return false;
  }
  auto sequence = representation::encode_sequence(text, vocabulary);
  auto tokens = tessil::lexer::scan(text);
  if (!sequence || !tokens) {
    return false;
  }
  out.ids.insert(out.ids.end(), sequence->ids().begin(), sequence->ids().end());
  tessil::training::append_le(out.counts, sequence->token_count());
  for (const auto& token : *tokens) {
    tessil::training::append_le(out.keys, keys.intern(tessil::lexer::canonical_key(token)));
  }
  tessil::training::append_le(out.key_offsets, static_cast<std::uint64_t>(out.keys.size() / 4));
  return true;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "tessil_encode_texts: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tessil_encode_texts VOCABULARY.json TEXTS.bin OUT_PREFIX\n");
    return 2;
  }
  auto vocabulary_file = tessil::training::read_file(argv[1]);
  if (!vocabulary_file) {
    return fail(vocabulary_file.error());
  }
  auto vocabulary = representation::Vocabulary::parse(*vocabulary_file);
  if (!vocabulary) {
    return fail("the vocabulary file is refused");
  }
  auto pack = tessil::training::read_file(argv[2]);
  if (!pack) {
    return fail(pack.error());
  }
  auto texts = tessil::training::parse_text_pack(*pack);
  if (!texts) {
    return fail(texts.error());
  }
  Arrays out;
  KeyTable keys;
  tessil::training::append_le(out.key_offsets, std::uint64_t{0});
  for (std::size_t i = 0; i < texts->size(); ++i) {
    if (!encode_text((*texts)[i], *vocabulary, keys, out)) {
      return fail("text " + std::to_string(i) + " is not a source the engine accepts");
    }
  }
  const std::string prefix = argv[3];
  for (const auto& [suffix, bytes] : {std::pair{".ids", &out.ids}, std::pair{".counts", &out.counts},
                                      std::pair{".keys", &out.keys}, std::pair{".key_offsets", &out.key_offsets}}) {
    if (auto written = tessil::training::write_file(prefix + suffix, *bytes); !written) {
      return fail(written.error());
    }
  }
  std::printf("encode: %zu texts, %zu tokens\n", texts->size(), out.keys.size() / 4);
  return 0;
}
