// Fuzz target: Vocabulary::parse on arbitrary bytes. An accepted file must
// read back the same from its serialized form and find each of its keys.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/fuzz/fuzz_target.h"
#include "engine/representation/vocabulary.h"
#include "engine/testing/model_files.h"

namespace tessil::fuzz {
namespace {

using representation::Vocabulary;

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "vocabulary invariant broken: %s\n", what);
    std::abort();
  }
}

void check_accepted(const Vocabulary& vocabulary) {
  for (const auto& entry : vocabulary.entries()) require(vocabulary.lookup(entry.token) == entry.id, "lookup");
  const std::string again = representation::serialize_vocabulary(vocabulary);
  auto reread = Vocabulary::parse(again);
  require(reread.has_value(), "serialized form is refused");
  require(reread->digest() == vocabulary.digest(), "digest changes through the file form");
}

}  // namespace

std::uint32_t outcome_signature(const std::uint8_t* data, std::size_t size) {
  auto vocabulary = Vocabulary::parse(std::span(data, size));
  if (vocabulary) return 1000 + static_cast<std::uint32_t>(vocabulary->entries().size());
  const auto& e = vocabulary.error();
  return static_cast<std::uint32_t>(e.reason) * 16 + static_cast<std::uint32_t>(e.malformed);
}

std::vector<std::vector<std::uint8_t>> seeds() {
  const std::string sample = representation::serialize_vocabulary(testing::sample_vocabulary());
  const std::string empty = representation::serialize_vocabulary(*Vocabulary::build({}));
  std::vector<std::vector<std::uint8_t>> out;
  for (const std::string& s : {sample, empty}) out.emplace_back(s.begin(), s.end());
  return out;
}

}  // namespace tessil::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto vocabulary = tessil::representation::Vocabulary::parse(std::span(data, size));
  if (vocabulary) tessil::fuzz::check_accepted(*vocabulary);
  return 0;
}
