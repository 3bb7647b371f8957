#include "engine/representation/vocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/hex.h"
#include "engine/testing/model_files.h"

namespace tessil::representation {
namespace {

using Reason = VocabularyError::Reason;

std::string hex_of(std::string_view bytes) {
  std::string out;
  append_hex(out, bytes);
  return out;
}

std::string entry_json(int id, std::string_view token_hex, std::string_view frequency) {
  return R"({"id":)" + std::to_string(id) + R"(,"token_hex":")" + std::string(token_hex) + R"(","frequency":)" +
         std::string(frequency) + "}";
}

// A vocabulary file as (member, raw JSON value) pairs, written in order.
struct Document {
  std::vector<std::pair<std::string, std::string>> members;

  Document& set(const std::string& name, std::string value) {
    for (auto& [member, raw] : members) {
      if (member == name) {
        raw = std::move(value);
        return *this;
      }
    }
    members.emplace_back(name, std::move(value));
    return *this;
  }
  Document& remove(const std::string& name) {
    std::erase_if(members, [&](const auto& m) { return m.first == name; });
    return *this;
  }
  Document& add(const std::string& name, std::string value) {
    members.emplace_back(name, std::move(value));
    return *this;
  }
  [[nodiscard]] std::string object() const {
    std::string out = "{";
    for (const auto& [name, raw] : members) out += (out.size() > 1 ? "," : "") + ("\"" + name + "\":" + raw);
    return out + "}";
  }
  [[nodiscard]] std::string array() const {
    std::string out = "[";
    for (const auto& [name, raw] : members) out += (out.size() > 1 ? "," : "") + raw;
    return out + "]";
  }
};

// A valid file for `entries` (token bytes, frequency), ids from 2.
Document document_for(const std::vector<std::pair<std::string, std::uint64_t>>& entries) {
  std::vector<VocabularyEntry> decoded;
  std::string raw = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto id = static_cast<std::uint8_t>(i + 2);
    decoded.push_back({entries[i].first, entries[i].second, id});
    raw += (i > 0 ? "," : "") + entry_json(id, hex_of(entries[i].first), std::to_string(entries[i].second));
  }
  raw += "]";
  Document d;
  d.set("schema_version", "1")
      .set("lexical_spec", R"("tessil-lexical-2026-11-29")")
      .set("vocabulary_size", "128")
      .set("pad_id", "0")
      .set("unk_id", "1")
      .set("entries", raw)
      .set("sha256", "\"" + to_hex(vocabulary_digest(decoded)) + "\"");
  return d;
}

Document two_entries() { return document_for({{"def", 7}, {"IDENT", 3}}); }

TEST(Vocabulary, DigestMatchesAnIndependentComputation) {
  // Computed outside this code base from the digest layout and the tag.
  EXPECT_EQ(to_hex(vocabulary_digest({})), "b4ce84a5f5cf52b71aafca8ce9430118ec245e7a0aa202f431d4c02e143979f4");
  auto vocabulary = Vocabulary::parse(two_entries().object());
  ASSERT_TRUE(vocabulary.has_value());
  EXPECT_EQ(to_hex(vocabulary->digest()), "75298f508d145b9a6c6de5aa38b3e1832c5ba07943feb697254db370e0f4e6b4");
}

TEST(Vocabulary, EmptyEntriesAreValidAndKnowNoKey) {
  auto vocabulary = Vocabulary::parse(document_for({}).object());
  ASSERT_TRUE(vocabulary.has_value());
  EXPECT_TRUE(vocabulary->entries().empty());
  EXPECT_EQ(vocabulary->lookup("def"), std::nullopt);
  EXPECT_EQ(vocabulary->lookup(""), std::nullopt);
}

TEST(Vocabulary, FormattingDoesNotChangeTheVocabulary) {
  const Document d = two_entries();
  const Digest expected = Vocabulary::parse(d.object())->digest();
  Document reordered;
  for (auto it = d.members.rbegin(); it != d.members.rend(); ++it) reordered.add(it->first, it->second);
  Document entries_as_arrays = d;
  entries_as_arrays.set("entries", R"([ [2, "646566", 7], {"frequency":3, "token_hex":"4944454e54", "id":3} ])");
  const std::string forms[] = {
      d.object(),
      reordered.object(),
      d.array(),
      entries_as_arrays.object(),
      entries_as_arrays.array(),
      " \n\t" + d.object() + " \r\n\t ",
      Document(d).set("pad_id", "-0").object(),  // the integer 0, written with a sign
  };
  for (const std::string& form : forms) {
    SCOPED_TRACE(form);
    auto vocabulary = Vocabulary::parse(form);
    ASSERT_TRUE(vocabulary.has_value()) << static_cast<int>(vocabulary.error().reason);
    EXPECT_EQ(vocabulary->digest(), expected);
  }
}

struct ParseCase {
  const char* name;
  std::string file;
  Reason reason;
  MalformedJson malformed = MalformedJson::Syntax;
};

TEST(Vocabulary, RefusesEachBrokenFileWithItsReason) {
  const Document d = two_entries();
  auto with = [&](const std::string& member, const std::string& raw) { return Document(d).set(member, raw).object(); };
  auto entries = [&](const std::string& raw) { return with("entries", raw); };
  const ParseCase cases[] = {
      {"not json", "{", Reason::MalformedFile, MalformedJson::Syntax},
      {"empty file", "", Reason::MalformedFile, MalformedJson::Syntax},
      {"top-level number", "5", Reason::MalformedFile, MalformedJson::WrongType},
      {"byte-order mark", "\xEF\xBB\xBF" + d.object(), Reason::MalformedFile, MalformedJson::ByteOrderMark},
      {"trailing character", d.object() + " x", Reason::MalformedFile, MalformedJson::TrailingData},
      {"second value", d.object() + "{}", Reason::MalformedFile, MalformedJson::TrailingData},
      {"zero byte after the value", d.object() + std::string("\0{}", 3), Reason::MalformedFile,
       MalformedJson::TrailingData},
      {"zero byte in the white space after it", d.object() + std::string(" \n\0", 3), Reason::MalformedFile,
       MalformedJson::TrailingData},
      {"zero byte before the value", std::string("\0", 1) + d.object(), Reason::MalformedFile, MalformedJson::Syntax},
      {"extra member", Document(d).add("comment", R"("hi")").object(), Reason::MalformedFile,
       MalformedJson::UnknownMember},
      {"repeated member", Document(d).add("pad_id", "0").object(), Reason::MalformedFile,
       MalformedJson::RepeatedMember},
      {"missing sha256", Document(d).remove("sha256").object(), Reason::MalformedFile, MalformedJson::MissingMember},
      {"array of six", Document(d).remove("sha256").array(), Reason::MalformedFile, MalformedJson::MissingMember},
      {"array of eight", Document(d).add("x", "1").array(), Reason::MalformedFile, MalformedJson::UnknownMember},
      {"string version", with("schema_version", R"("1")"), Reason::MalformedFile, MalformedJson::WrongType},
      {"null size", with("vocabulary_size", "null"), Reason::MalformedFile, MalformedJson::WrongType},
      {"negative", with("pad_id", "-1"), Reason::MalformedFile, MalformedJson::IntegerRange},
      {"large negative", with("vocabulary_size", "-9223372036854775808"), Reason::MalformedFile,
       MalformedJson::IntegerRange},
      {"fraction", with("schema_version", "1.0"), Reason::MalformedFile, MalformedJson::IntegerRange},
      {"exponent", with("vocabulary_size", "1.28e2"), Reason::MalformedFile, MalformedJson::IntegerRange},
      {"u32 overflow", with("schema_version", "4294967296"), Reason::MalformedFile, MalformedJson::IntegerRange},
      {"u64 overflow", with("vocabulary_size", "18446744073709551616"), Reason::MalformedFile,
       MalformedJson::IntegerRange},
      {"entries object", entries("{}"), Reason::MalformedFile, MalformedJson::WrongType},
      {"entry number", entries("[5]"), Reason::MalformedFile, MalformedJson::WrongType},
      {"id 300", entries("[" + entry_json(300, "646566", "7") + "]"), Reason::MalformedFile,
       MalformedJson::IntegerRange},
      {"entry extra member", entries(R"([{"id":2,"token_hex":"64","frequency":1,"x":1}])"), Reason::MalformedFile,
       MalformedJson::UnknownMember},
      {"entry repeated member", entries(R"([{"id":2,"id":2,"token_hex":"64","frequency":1}])"), Reason::MalformedFile,
       MalformedJson::RepeatedMember},
      {"entry missing frequency", entries(R"([{"id":2,"token_hex":"64"}])"), Reason::MalformedFile,
       MalformedJson::MissingMember},
      {"entry array of two", entries(R"([[2,"64"]])"), Reason::MalformedFile, MalformedJson::MissingMember},
      {"entry array of four", entries(R"([[2,"64",1,1]])"), Reason::MalformedFile, MalformedJson::UnknownMember},
      {"schema version 2", with("schema_version", "2"), Reason::UnsupportedSchemaVersion},
      {"other lexical specification id", with("lexical_spec", R"("tessil-lexical-2026-11-30")"),
       Reason::LexicalSpecificationMismatch},
      {"vocabulary size 127", with("vocabulary_size", "127"), Reason::UnsupportedVocabularySize},
      {"pad id 1", with("pad_id", "1"), Reason::ReservedIdentifierMismatch},
      {"unk id 2", with("unk_id", "2"), Reason::ReservedIdentifierMismatch},
      {"short digest", with("sha256", R"("abcd")"), Reason::DigestFieldLength},
      {"digest of 32 two-byte characters",
       with(
           "sha256", "\"" +
                         [] {
                           std::string t;
                           for (int i = 0; i < 32; ++i) t += "\xC3\xA9";
                           return t;
                         }() +
                         "\""),
       Reason::DigestFieldLength},
      {"upper-case digest", with("sha256", "\"" + std::string(64, 'A') + "\""), Reason::InvalidHexadecimal},
      {"upper-case token", entries("[" + entry_json(2, "4944454E54", "1") + "]"), Reason::InvalidHexadecimal},
      {"odd token", entries("[" + entry_json(2, "494", "1") + "]"), Reason::InvalidHexadecimal},
      {"empty token", entries("[" + entry_json(2, "", "1") + "]"), Reason::EmptyToken},
      {"zero frequency", entries("[" + entry_json(2, "64", "0") + "]"), Reason::ZeroFrequency},
      {"token too long", entries("[" + entry_json(2, std::string(131073, 'a'), "1") + "]"), Reason::TokenTooLong},
      // 70000 characters of two bytes each: not too long, but not hexadecimal.
      {"long non-ASCII token",
       entries("[" +
               entry_json(
                   2,
                   [] {
                     std::string t;
                     for (int i = 0; i < 70000; ++i) t += "\xC3\xA9";
                     return t;
                   }(),
                   "1") +
               "]"),
       Reason::InvalidHexadecimal},
      {"id 128", entries("[" + entry_json(128, "64", "1") + "]"), Reason::InvalidIdentifier},
      {"ids 2 4 3",
       entries("[" + entry_json(2, "61", "3") + "," + entry_json(4, "62", "2") + "," + entry_json(3, "63", "1") + "]"),
       Reason::IdentifierOutOfSequence},
      {"ids 2 2", entries("[" + entry_json(2, "61", "3") + "," + entry_json(2, "62", "2") + "]"),
       Reason::DuplicateIdentifier},
      {"frequencies 5 7", entries("[" + entry_json(2, "61", "5") + "," + entry_json(3, "62", "7") + "]"),
       Reason::EntriesOutOfOrder},
      {"digest of other content", with("sha256", "\"" + std::string(64, 'a') + "\""), Reason::DigestMismatch},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = Vocabulary::parse(c.file);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().reason, c.reason);
    if (c.reason == Reason::MalformedFile) {
      EXPECT_EQ(result.error().malformed, c.malformed);
    }
  }
}

TEST(Vocabulary, ParseDetailsNameTheValueAndThePosition) {
  const Document d = two_entries();
  EXPECT_EQ(Vocabulary::parse(Document(d).set("schema_version", "7").object()).error().value, 7U);
  EXPECT_EQ(Vocabulary::parse(Document(d).set("vocabulary_size", "127").object()).error().value, 127U);

  const auto long_token = Vocabulary::parse(
      Document(d)
          .set("entries", "[" + entry_json(2, "61", "2") + "," + entry_json(3, std::string(131075, 'a'), "1") + "]")
          .object());
  EXPECT_EQ(long_token.error().reason, Reason::TokenTooLong);
  EXPECT_EQ(long_token.error().position, 1U);
  EXPECT_EQ(long_token.error().value, 65538U);  // half the digits, rounded up

  const auto sequence =
      Vocabulary::parse(Document(d)
                            .set("entries", "[" + entry_json(2, "61", "3") + "," + entry_json(4, "62", "2") + "," +
                                                entry_json(3, "63", "1") + "]")
                            .object());
  EXPECT_EQ(sequence.error().expected, 3U);
  EXPECT_EQ(sequence.error().value, 4U);

  const auto offset = Vocabulary::parse(std::string_view(R"({"schema_version":1,})"));
  EXPECT_EQ(offset.error().malformed, MalformedJson::Syntax);
  EXPECT_GT(offset.error().offset, 0U);

  const std::string huge(kMaxVocabularyFileBytes + 1, ' ');
  const auto too_large = Vocabulary::parse(huge);
  EXPECT_EQ(too_large.error().reason, Reason::FileTooLarge);
  EXPECT_EQ(too_large.error().value, huge.size());
}

TEST(Vocabulary, EntryCountLimitComesBeforeAnyEntryIsDecoded) {
  std::vector<std::pair<std::string, std::uint64_t>> many;
  for (int i = 0; i < 126; ++i) many.emplace_back("k" + std::to_string(1000 + i), 1000 - i);
  auto accepted = Vocabulary::parse(document_for(many).object());
  ASSERT_TRUE(accepted.has_value());
  EXPECT_EQ(accepted->entries().size(), 126U);
  EXPECT_EQ(accepted->lookup("k1125"), std::uint8_t{127});

  // The 127th entry is undecodable, and still the count is what is reported.
  Document too_many = document_for(many);
  std::string raw = too_many.members[5].second;
  raw.pop_back();
  raw += "," + entry_json(128, "zz", "0") + "]";
  const auto refused = Vocabulary::parse(too_many.set("entries", raw).object());
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().reason, Reason::TooManyEntries);
  EXPECT_EQ(refused.error().value, 127U);
}

struct BuildCase {
  const char* name;
  std::vector<VocabularyEntry> entries;
  Reason reason;
  std::size_t position;
};

TEST(Vocabulary, BuildChecksEveryEntryRuleInOrder) {
  const BuildCase cases[] = {
      {"id 1", {{"a", 1, 1}}, Reason::InvalidIdentifier, 0},
      {"id 128 after a good one", {{"a", 2, 2}, {"b", 1, 128}}, Reason::InvalidIdentifier, 1},
      {"empty token", {{"", 1, 2}}, Reason::EmptyToken, 0},
      {"token of 65537 bytes", {{std::string(65537, 'x'), 1, 2}}, Reason::TokenTooLong, 0},
      {"zero frequency", {{"a", 0, 2}}, Reason::ZeroFrequency, 0},
      {"ids 2 2", {{"a", 2, 2}, {"b", 1, 2}}, Reason::DuplicateIdentifier, 1},
      // A duplicate id is found in the per-entry pass, before the sequence.
      {"ids 3 3", {{"a", 2, 3}, {"b", 1, 3}}, Reason::DuplicateIdentifier, 1},
      {"ids 3 2", {{"a", 2, 3}, {"b", 1, 2}}, Reason::IdentifierOutOfSequence, 0},
      {"same token", {{"a", 2, 2}, {"b", 2, 3}, {"a", 1, 4}}, Reason::DuplicateToken, 2},
      {"frequencies 5 7", {{"a", 5, 2}, {"b", 7, 3}}, Reason::EntriesOutOfOrder, 1},
      {"equal frequency, tokens descending", {{"b", 5, 2}, {"a", 5, 3}}, Reason::EntriesOutOfOrder, 1},
      // Bytes compare unsigned: 0xC3 sorts after 'z'.
      {"equal frequency, high byte first", {{"\xC3\xA9", 5, 2}, {"z", 5, 3}}, Reason::EntriesOutOfOrder, 1},
  };
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = Vocabulary::build(c.entries);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().reason, c.reason);
    if (c.reason != Reason::IdentifierOutOfSequence) {
      EXPECT_EQ(result.error().position, c.position);
    }
  }
  const auto duplicate = Vocabulary::build({{"a", 2, 2}, {"b", 2, 3}, {"a", 1, 4}});
  EXPECT_EQ(duplicate.error().earlier_position, 0U);

  EXPECT_TRUE(Vocabulary::build({{"a", 5, 2}, {"b", 5, 3}, {"\xC3\xA9", 5, 4}}).has_value());
  EXPECT_TRUE(Vocabulary::build({{std::string(65536, 'x'), 1, 2}}).has_value());
}

TEST(Vocabulary, DigestCoversEveryTokenAndFrequency) {
  const Digest base = Vocabulary::parse(document_for({{"def", 7}, {"IDENT", 3}}).object())->digest();
  EXPECT_NE(Vocabulary::parse(document_for({{"def", 7}, {"IDENU", 3}}).object())->digest(), base);
  EXPECT_NE(Vocabulary::parse(document_for({{"def", 7}, {"IDENT", 4}}).object())->digest(), base);
  EXPECT_NE(Vocabulary::parse(document_for({{"def", 8}, {"IDENT", 3}}).object())->digest(), base);
  // Token boundaries are part of the digest: "ab"+"c" is not "a"+"bc".
  EXPECT_NE(vocabulary_digest(std::vector<VocabularyEntry>{{"ab", 2, 2}, {"c", 1, 3}}),
            vocabulary_digest(std::vector<VocabularyEntry>{{"a", 2, 2}, {"bc", 1, 3}}));
}

TEST(Vocabulary, LookupFindsExactKeysOnly) {
  const Vocabulary vocabulary = testing::sample_vocabulary();
  for (const VocabularyEntry& entry : vocabulary.entries()) {
    SCOPED_TRACE(entry.token);
    EXPECT_EQ(vocabulary.lookup(entry.token), entry.id);
  }
  EXPECT_EQ(vocabulary.lookup("def"), std::uint8_t{6});
  for (const char* absent : {"de", "deff", "", "Def", "IDENT ", "((", "\xFF", "zzzz", "!"}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(vocabulary.lookup(absent), std::nullopt);
  }
  // Every one- and two-byte key against a linear scan.
  for (int a = 0; a < 256; ++a) {
    for (int b = -1; b < 256; ++b) {
      std::string key(1, static_cast<char>(a));
      if (b >= 0) key.push_back(static_cast<char>(b));
      std::optional<std::uint8_t> expected;
      for (const VocabularyEntry& entry : vocabulary.entries()) {
        if (entry.token == key) expected = entry.id;
      }
      ASSERT_EQ(vocabulary.lookup(key), expected) << a << " " << b;
    }
  }
  // A full vocabulary of near-identical keys: slots collide and probe on,
  // and still every key finds its own entry and no near miss finds one.
  std::vector<VocabularyEntry> many;
  for (int i = 0; i < static_cast<int>(kMaxEntries); ++i) {
    many.push_back({std::string(1 + i % 3, 'k') + std::to_string(i), static_cast<std::uint64_t>(1000 - i),
                    static_cast<std::uint8_t>(2 + i)});
  }
  const auto full = Vocabulary::build(many);
  ASSERT_TRUE(full.has_value());
  for (const VocabularyEntry& entry : many) {
    EXPECT_EQ(full->lookup(entry.token), entry.id) << entry.token;
    EXPECT_EQ(full->lookup(entry.token + "x"), std::nullopt) << entry.token;
    EXPECT_EQ(full->lookup(std::string_view(entry.token).substr(1)), std::nullopt) << entry.token;
  }
}

// Files in the form serialize_vocabulary writes are read by a direct path;
// it must take or refuse exactly what the general reader does. A blank
// before the first byte sends the same file to the general reader.
TEST(Vocabulary, TheFileFormIsReadAsTheGeneralReaderReadsIt) {
  const std::vector<VocabularyEntry> valid = {{"def", 7, 2}, {"IDENT", 3, 3}, {"\xC3\xA9", 3, 4}};
  std::vector<VocabularyEntry> too_many;
  for (std::size_t i = 0; i <= kMaxEntries; ++i) {
    too_many.push_back({"k" + std::to_string(i), 1000 - i, static_cast<std::uint8_t>(2 + i)});
  }
  const struct {
    const char* name;
    std::vector<VocabularyEntry> entries;
    bool true_digest = true;
  } cases[] = {
      {"valid", valid},
      {"none", {}},
      {"wrong digest", valid, false},
      {"ids out of sequence", {{"def", 7, 3}}},
      {"repeated token", {{"a", 2, 2}, {"a", 1, 3}}},
      {"out of rank", {{"a", 1, 2}, {"b", 2, 3}}},
      {"empty token", {{"", 1, 2}}},
      {"zero frequency", {{"a", 0, 2}}},
      {"too many", too_many},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file =
        serialize_vocabulary(c.entries, c.true_digest ? vocabulary_digest(c.entries) : vocabulary_digest({}));
    const auto direct = Vocabulary::parse(file);
    const auto general = Vocabulary::parse(" " + file);
    ASSERT_EQ(direct.has_value(), general.has_value());
    if (direct) {
      EXPECT_EQ(std::vector(direct->entries().begin(), direct->entries().end()),
                std::vector(general->entries().begin(), general->entries().end()));
      EXPECT_EQ(direct->digest(), general->digest());
    } else {
      EXPECT_EQ(direct.error(), general.error());
    }
  }
  // No part of the file form is a vocabulary, until the final line break.
  const std::string file = serialize_vocabulary(valid, vocabulary_digest(valid));
  for (std::size_t length = 0; length + 1 < file.size(); ++length) {
    ASSERT_FALSE(Vocabulary::parse(file.substr(0, length)).has_value()) << length;
  }
}

// The same over every single-byte change of a file in the file form, to
// bytes that mean something to JSON or to the direct reader: each changed
// file is taken or refused by both readers alike, with the same error.
TEST(Vocabulary, EveryChangedByteOfTheFileFormIsReadAsTheGeneralReaderReadsIt) {
  const std::vector<VocabularyEntry> valid = {{"def", 7, 2}, {"IDENT", 3, 3}};
  const std::string file = serialize_vocabulary(valid, vocabulary_digest(valid));
  const std::string replacements = std::string("0159 -+.eE\"\\,:}]{[aAf\x7f\x01\n") + '\0';
  std::size_t taken = 0;
  for (std::size_t i = 0; i < file.size(); ++i) {
    for (const char replacement : replacements) {
      std::string changed = file;
      changed[i] = replacement;
      const auto direct = Vocabulary::parse(changed);
      const auto general = Vocabulary::parse(" " + changed);
      SCOPED_TRACE(changed);
      ASSERT_EQ(direct.has_value(), general.has_value());
      if (direct) {
        ++taken;
        EXPECT_EQ(std::vector(direct->entries().begin(), direct->entries().end()),
                  std::vector(general->entries().begin(), general->entries().end()));
        EXPECT_EQ(direct->digest(), general->digest());
        continue;
      }
      // Where the reader stopped is one byte later behind the blank.
      VocabularyError shifted = general.error();
      if (direct.error().offset != 0) --shifted.offset;
      EXPECT_EQ(direct.error(), shifted);
    }
  }
  // Some changes keep a vocabulary (a final line break turned into a blank,
  // say); the rest are refused.
  EXPECT_GT(taken, 0u);
}

TEST(Vocabulary, SerializedFormIsCompactAndReadsBack) {
  const Vocabulary vocabulary = *Vocabulary::build({{"def", 7, 2}, {"IDENT", 3, 3}});
  const std::string text = serialize_vocabulary(vocabulary);
  EXPECT_EQ(text, R"({"schema_version":1,"lexical_spec":"tessil-lexical-2026-11-29","vocabulary_size":128,"pad_id":0,)"
                  R"("unk_id":1,"entries":[{"id":2,"token_hex":"646566","frequency":7},)"
                  R"({"id":3,"token_hex":"4944454e54","frequency":3}],"sha256":")" +
                      to_hex(vocabulary.digest()) + "\"}\n");
  auto back = Vocabulary::parse(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(std::vector(back->entries().begin(), back->entries().end()),
            std::vector(vocabulary.entries().begin(), vocabulary.entries().end()));
  EXPECT_EQ(back->digest(), vocabulary.digest());
}

}  // namespace
}  // namespace tessil::representation
