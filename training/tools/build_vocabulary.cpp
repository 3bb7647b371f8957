// tessil_build_vocabulary: counts the canonical keys of the engine's own
// scanner over the training files and writes the vocabulary file.
//
//   tessil_build_vocabulary FILE_LIST OUT.json
//
// FILE_LIST names one source file a line. Keys are ranked by frequency,
// highest first, ties by token bytes ascending; the first 126 are kept and
// written with the engine's writer, so keys, ranking and digest are the
// engine's. Files the engine would refuse (over 65536 bytes, not UTF-8) are
// skipped and counted.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/hex.h"
#include "engine/lexer/grammar.h"
#include "engine/lexer/scanner.h"
#include "engine/representation/vocabulary.h"
#include "engine/utf8.h"
#include "training/tools/text_pack.h"

namespace {

using tessil::representation::VocabularyEntry;

struct Counts {
  std::map<std::string, std::uint64_t> keys;
  std::size_t files = 0;
  std::size_t skipped = 0;
};

void count_file(std::string_view source, Counts& counts) {
  if (source.size() > tessil::lexer::kMaxScanBytes || tessil::check_utf8(source)) {
    ++counts.skipped;
    return;
  }
  auto tokens = tessil::lexer::scan(source);
  if (!tokens) {
    ++counts.skipped;
    return;
  }
  ++counts.files;
  for (const auto& token : *tokens) {
    ++counts.keys[std::string(tessil::lexer::canonical_key(token))];
  }
}

// Frequency descending, then token bytes ascending: the vocabulary's ranking.
std::vector<VocabularyEntry> ranked_entries(const std::map<std::string, std::uint64_t>& keys) {
  std::vector<VocabularyEntry> entries;
  for (const auto& [token, frequency] : keys) {
    entries.push_back({token, frequency, 0});
  }
  std::ranges::sort(entries, [](const VocabularyEntry& a, const VocabularyEntry& b) {
    return a.frequency != b.frequency ? a.frequency > b.frequency : a.token < b.token;
  });
  if (entries.size() > tessil::representation::kMaxEntries) {
    entries.resize(tessil::representation::kMaxEntries);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].id = static_cast<std::uint8_t>(tessil::representation::kFirstEntryId + i);
  }
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tessil_build_vocabulary FILE_LIST OUT.json\n");
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  Counts counts;
  for (std::string path; std::getline(list, path);) {
    if (path.empty()) {
      continue;
    }
    auto source = tessil::training::read_file(path);
    if (!source) {
      std::fprintf(stderr, "%s\n", source.error().c_str());
      return 1;
    }
    count_file(*source, counts);
  }
  auto entries = ranked_entries(counts.keys);
  const std::size_t kept = entries.size();
  auto vocabulary = tessil::representation::Vocabulary::build(std::move(entries));
  if (!vocabulary) {
    std::fprintf(stderr, "the ranked keys do not form a vocabulary (reason %d)\n",
                 static_cast<int>(vocabulary.error().reason));
    return 1;
  }
  const std::string file = tessil::representation::serialize_vocabulary(*vocabulary);
  auto written =
      tessil::training::write_file(argv[2], {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
  if (!written) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  std::printf("vocabulary: %zu files counted, %zu skipped, %zu distinct keys, %zu kept, %zu bytes, digest %s\n",
              counts.files, counts.skipped, counts.keys.size(), kept, file.size(),
              tessil::to_hex(vocabulary->digest()).c_str());
  return 0;
}
