// Fuzz target: Vocabulary::parse on arbitrary bytes. An accepted file finds
// each of its keys, and its file form reads back as the same vocabulary.
#include <string>

#include "engine/fuzz/fuzz_check.h"
#include "engine/representation/vocabulary.h"

namespace tessil::fuzz {
namespace {

using representation::Vocabulary;

void require(bool condition, const char* what) { fuzz::require(condition, "vocabulary", what); }

void check_accepted(const Vocabulary& vocabulary) {
  for (const auto& entry : vocabulary.entries()) require(vocabulary.lookup(entry.token) == entry.id, "lookup");
  const std::string again = representation::serialize_vocabulary(vocabulary);
  auto reread = Vocabulary::parse(again);
  require(reread.has_value(), "serialized form is refused");
  require(reread->digest() == vocabulary.digest(), "digest changes through the file form");
  require(std::equal(reread->entries().begin(), reread->entries().end(), vocabulary.entries().begin(),
                     vocabulary.entries().end()),
          "entries change through the file form");
}

}  // namespace
}  // namespace tessil::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto vocabulary = tessil::representation::Vocabulary::parse(std::span(data, size));
  if (vocabulary) tessil::fuzz::check_accepted(*vocabulary);
  return 0;
}
