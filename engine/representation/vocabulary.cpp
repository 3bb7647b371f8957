#include "engine/representation/vocabulary.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <stdexcept>

#include "engine/decimal.h"
#include "engine/deployment.h"
#include "engine/hex.h"
#include "engine/lexer/grammar.h"
#include "engine/little_endian.h"

namespace tessil::representation {
namespace {

using Reason = VocabularyError::Reason;

VocabularyError failure(Reason reason) { return VocabularyError{.reason = reason}; }

VocabularyError malformed(MalformedJson how, std::size_t offset = 0) {
  return VocabularyError{.reason = Reason::MalformedFile, .malformed = how, .offset = offset};
}

VocabularyError out_of_memory(std::uint64_t size) {
  return VocabularyError{.reason = Reason::OutOfMemory, .value = size};
}

// ---------------------------------------------------------------------------
// Reading the JSON into the serialized form, by the member rules alone.

struct SerializedEntry {
  std::uint8_t id = 0;
  std::string token_hex;
  std::uint64_t frequency = 0;
};

struct SerializedVocabulary {
  std::uint32_t schema_version = 0;
  std::string lexical_spec;
  std::uint64_t vocabulary_size = 0;
  std::uint8_t pad_id = 0;
  std::uint8_t unk_id = 0;
  std::vector<SerializedEntry> entries;
  std::string sha256;
};

// What a member slot holds, and for integers how wide it may be. Entry is
// every slot of the entries array: an object or an array of three values.
enum class Slot : std::uint8_t { U8, U32, U64, Text, Entries, Entry };

bool is_integer(Slot slot) { return slot == Slot::U8 || slot == Slot::U32 || slot == Slot::U64; }

constexpr std::array<std::string_view, 7> kTopMembers = {"schema_version", "lexical_spec", "vocabulary_size", "pad_id",
                                                         "unk_id",         "entries",      "sha256"};
constexpr std::array<Slot, 7> kTopSlots = {Slot::U32, Slot::Text,    Slot::U64, Slot::U8,
                                           Slot::U8,  Slot::Entries, Slot::Text};
constexpr std::array<std::string_view, 3> kEntryMembers = {"id", "token_hex", "frequency"};
constexpr std::array<Slot, 3> kEntrySlots = {Slot::U8, Slot::Text, Slot::U64};

std::uint64_t width_limit(Slot slot) {
  switch (slot) {
    case Slot::U8: return std::numeric_limits<std::uint8_t>::max();
    case Slot::U32: return std::numeric_limits<std::uint32_t>::max();
    case Slot::U64:
    case Slot::Text:
    case Slot::Entries:
    case Slot::Entry: return std::numeric_limits<std::uint64_t>::max();
  }
  return 0;
}

// The SAX reader: a stack of open containers, each knowing which member its
// next value fills. The first breach stops the reader (return false) and is
// kept; nlohmann's own syntax errors arrive through parse_error.
class VocabularyReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::optional<VocabularyError> error;
  SerializedVocabulary result;

  bool null() override { return wrong_type(); }
  bool boolean(bool) override { return wrong_type(); }
  // nlohmann calls number_integer only for numbers written with a minus
  // sign; "-0" is the integer 0 and stays, anything below is negative.
  bool number_integer(number_integer_t value) override {
    return value == 0 ? integer(0) : refuse(MalformedJson::IntegerRange);
  }
  bool number_unsigned(number_unsigned_t value) override { return integer(value); }
  bool number_float(number_float_t, const string_t&) override { return refuse(MalformedJson::IntegerRange); }
  bool string(string_t& value) override { return text(value); }
  bool binary(binary_t&) override { return wrong_type(); }

  bool start_object(std::size_t) override { return open(true); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    Level& level = levels_.back();
    const auto members =
        level.entry ? std::span<const std::string_view>(kEntryMembers) : std::span<const std::string_view>(kTopMembers);
    const auto found = std::find(members.begin(), members.end(), name);
    if (found == members.end()) return refuse(MalformedJson::UnknownMember);
    const auto slot = static_cast<std::size_t>(found - members.begin());
    if ((level.seen >> slot) & 1U) return refuse(MalformedJson::RepeatedMember);
    level.seen |= 1U << slot;
    level.slot = slot;
    return true;
  }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
    if (!error) error = malformed(finished_ ? MalformedJson::TrailingData : MalformedJson::Syntax, position);
    return false;
  }

 private:
  struct Level {
    bool object = false;
    bool entry = false;  // an entry (else the top level or the entries array)
    bool entries = false;
    std::size_t slot = 0;    // object: set by key(); array: values so far
    std::uint32_t seen = 0;  // object: members given
  };

  bool refuse(MalformedJson how) {
    error = malformed(how);
    return false;
  }
  bool wrong_type() { return current_slot() || levels_.empty() ? refuse(MalformedJson::WrongType) : refuse_extra(); }

  // The slot the next value fills: nothing when an array has all its values
  // already (a value too many is an unknown member).
  std::optional<Slot> current_slot() const {
    if (levels_.empty()) return std::nullopt;
    const Level& level = levels_.back();
    if (level.entries) return Slot::Entry;
    const auto slots = level.entry ? std::span<const Slot>(kEntrySlots) : std::span<const Slot>(kTopSlots);
    if (level.slot >= slots.size()) return std::nullopt;
    return slots[level.slot];
  }

  bool refuse_extra() { return refuse(MalformedJson::UnknownMember); }

  // After a value in an array, the next one fills the next slot.
  void advance() {
    Level& level = levels_.back();
    if (!level.object && !level.entries) ++level.slot;
  }

  bool integer(std::uint64_t value) {
    if (levels_.empty()) return refuse(MalformedJson::WrongType);
    const auto slot = current_slot();
    if (!slot) return refuse_extra();
    if (!is_integer(*slot)) return refuse(MalformedJson::WrongType);
    if (value > width_limit(*slot)) return refuse(MalformedJson::IntegerRange);
    store_integer(value);
    advance();
    return true;
  }

  bool text(std::string& value) {
    if (levels_.empty()) return refuse(MalformedJson::WrongType);
    const auto slot = current_slot();
    if (!slot) return refuse_extra();
    if (*slot != Slot::Text) return refuse(MalformedJson::WrongType);
    Level& level = levels_.back();
    if (level.entry) {
      result.entries.back().token_hex = std::move(value);
    } else if (level.slot == 1) {
      result.lexical_spec = std::move(value);
    } else {
      result.sha256 = std::move(value);
    }
    advance();
    return true;
  }

  void store_integer(std::uint64_t value) {
    const Level& level = levels_.back();
    if (level.entry) {
      SerializedEntry& entry = result.entries.back();
      if (level.slot == 0)
        entry.id = static_cast<std::uint8_t>(value);
      else
        entry.frequency = value;
      return;
    }
    switch (level.slot) {
      case 0: result.schema_version = static_cast<std::uint32_t>(value); break;
      case 2: result.vocabulary_size = value; break;
      case 3: result.pad_id = static_cast<std::uint8_t>(value); break;
      default: result.unk_id = static_cast<std::uint8_t>(value); break;
    }
  }

  bool open(bool object) {
    if (levels_.empty()) {
      if (finished_) return refuse(MalformedJson::TrailingData);
      levels_.push_back(Level{.object = object});
      return true;
    }
    const auto slot = current_slot();
    if (!slot) return refuse_extra();
    if (*slot == Slot::Entry) {
      result.entries.emplace_back();
      levels_.push_back(Level{.object = object, .entry = true});
      return true;
    }
    if (*slot != Slot::Entries || object) return refuse(MalformedJson::WrongType);
    levels_.push_back(Level{.object = false, .entries = true});
    return true;
  }

  bool close() {
    const Level level = levels_.back();
    levels_.pop_back();
    if (!level.entries) {
      const std::size_t required = level.entry ? kEntryMembers.size() : kTopMembers.size();
      const bool complete = level.object ? level.seen == (1U << required) - 1 : level.slot == required;
      if (!complete) return refuse(MalformedJson::MissingMember);
    }
    if (levels_.empty()) {
      finished_ = true;
    } else {
      advance();
    }
    return true;
  }

  std::vector<Level> levels_;
  bool finished_ = false;
};

std::expected<SerializedVocabulary, VocabularyError> read_json(std::span<const std::uint8_t> file) {
  // nlohmann would skip a byte-order mark silently; the file form has none.
  if (file.size() >= 3 && file[0] == 0xEF && file[1] == 0xBB && file[2] == 0xBF) {
    return std::unexpected(malformed(MalformedJson::ByteOrderMark));
  }
  VocabularyReader reader;
  try {
    const bool ok = nlohmann::json::sax_parse(file.begin(), file.end(), &reader, nlohmann::json::input_format_t::json,
                                              /*strict=*/true);
    if (!ok || reader.error) return std::unexpected(reader.error.value_or(malformed(MalformedJson::Syntax)));
  } catch (const std::bad_alloc&) {
    return std::unexpected(out_of_memory(file.size()));
  } catch (const std::length_error&) {
    return std::unexpected(out_of_memory(file.size()));
  } catch (const nlohmann::json::exception&) {
    return std::unexpected(malformed(MalformedJson::Syntax));
  }
  // nlohmann takes a zero byte for the end of its input and stops there. One
  // before the end of the value has already failed the parse; one after it
  // hides whatever follows, which is data after the value all the same.
  if (const auto zero = std::ranges::find(file, std::uint8_t{0}); zero != file.end()) {
    return std::unexpected(malformed(MalformedJson::TrailingData, static_cast<std::size_t>(zero - file.begin())));
  }
  return std::move(reader.result);
}

// ---------------------------------------------------------------------------
// The checks after reading, in the order Vocabulary::parse states.

std::expected<void, VocabularyError> check_header(const SerializedVocabulary& file) {
  if (file.schema_version != kVocabularySchemaVersion) {
    return std::unexpected(VocabularyError{.reason = Reason::UnsupportedSchemaVersion, .value = file.schema_version});
  }
  if (file.lexical_spec != lexer::kLexicalSpecId) return std::unexpected(failure(Reason::LexicalSpecificationMismatch));
  if (file.vocabulary_size != kVocabularySize) {
    return std::unexpected(VocabularyError{.reason = Reason::UnsupportedVocabularySize, .value = file.vocabulary_size});
  }
  if (file.pad_id != kPaddingId || file.unk_id != kUnknownId)
    return std::unexpected(failure(Reason::ReservedIdentifierMismatch));
  if (file.entries.size() > kMaxEntries) {
    return std::unexpected(VocabularyError{.reason = Reason::TooManyEntries, .value = file.entries.size()});
  }
  return {};
}

// Characters of a JSON string (valid UTF-8, the reader checked): the bytes
// that do not continue a character.
std::size_t character_count(std::string_view text) noexcept {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::expected<Digest, VocabularyError> decode_digest_field(std::string_view text) {
  if (character_count(text) != 2 * kDigestBytes) return std::unexpected(failure(Reason::DigestFieldLength));
  Digest digest{};
  if (!decode_hex(text, digest)) return std::unexpected(failure(Reason::InvalidHexadecimal));
  return digest;
}

std::expected<VocabularyEntry, VocabularyError> decode_entry(const SerializedEntry& entry, std::size_t position) {
  // Cheap test first: a string of few bytes has no more characters.
  if (entry.token_hex.size() > kMaxTokenHexDigits) {
    const std::size_t digits = character_count(entry.token_hex);
    if (digits > kMaxTokenHexDigits) {
      return std::unexpected(
          VocabularyError{.reason = Reason::TokenTooLong, .value = (digits + 1) / 2, .position = position});
    }
  }
  std::string token;
  try {
    token.resize(entry.token_hex.size() / 2);
  } catch (const std::bad_alloc&) {
    return std::unexpected(out_of_memory(entry.token_hex.size() / 2));
  }
  if (!decode_hex(entry.token_hex, std::span(reinterpret_cast<std::uint8_t*>(token.data()), token.size()))) {
    return std::unexpected(failure(Reason::InvalidHexadecimal));
  }
  if (token.empty()) return std::unexpected(VocabularyError{.reason = Reason::EmptyToken, .position = position});
  if (entry.frequency == 0)
    return std::unexpected(VocabularyError{.reason = Reason::ZeroFrequency, .position = position});
  return VocabularyEntry{.token = std::move(token), .frequency = entry.frequency, .id = entry.id};
}

std::expected<void, VocabularyError> check_entries_alone(std::span<const VocabularyEntry> entries) {
  std::array<bool, kVocabularySize> seen{};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const VocabularyEntry& entry = entries[i];
    if (entry.id < kFirstEntryId || entry.id > kLastEntryId) {
      return std::unexpected(VocabularyError{.reason = Reason::InvalidIdentifier, .value = entry.id, .position = i});
    }
    if (entry.token.empty()) return std::unexpected(VocabularyError{.reason = Reason::EmptyToken, .position = i});
    if (entry.token.size() > kMaxTokenBytes) {
      return std::unexpected(
          VocabularyError{.reason = Reason::TokenTooLong, .value = entry.token.size(), .position = i});
    }
    if (entry.frequency == 0) return std::unexpected(VocabularyError{.reason = Reason::ZeroFrequency, .position = i});
    if (seen[entry.id]) {
      return std::unexpected(VocabularyError{.reason = Reason::DuplicateIdentifier, .value = entry.id, .position = i});
    }
    seen[entry.id] = true;
  }
  return {};
}

std::expected<void, VocabularyError> check_sequence_and_uniqueness(std::span<const VocabularyEntry> entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto expected_id = static_cast<std::uint8_t>(i + kFirstEntryId);
    if (entries[i].id != expected_id) {
      return std::unexpected(
          VocabularyError{.reason = Reason::IdentifierOutOfSequence, .value = entries[i].id, .expected = expected_id});
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (entries[j].token == entries[i].token) {
        return std::unexpected(VocabularyError{.reason = Reason::DuplicateToken, .position = i, .earlier_position = j});
      }
    }
  }
  return {};
}

std::expected<void, VocabularyError> check_ranking(std::span<const VocabularyEntry> entries) {
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const VocabularyEntry& earlier = entries[i - 1];
    const VocabularyEntry& later = entries[i];
    const bool out_of_order =
        earlier.frequency < later.frequency || (earlier.frequency == later.frequency && earlier.token > later.token);
    if (out_of_order) return std::unexpected(VocabularyError{.reason = Reason::EntriesOutOfOrder, .position = i});
  }
  return {};
}

// The first slot of `token`'s probe sequence among `slots` (a power of two):
// FNV-1a over its bytes, the top bits after a multiplicative mix.
std::size_t token_slot(std::string_view token, std::size_t slots) noexcept {
  std::uint64_t hash = 0xcbf29ce484222325U;
  for (const char c : token) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3U;
  return static_cast<std::size_t>((hash * 0x9e3779b97f4a7c15U) >> 32) & (slots - 1);
}

void hash_le(Sha256& hash, std::uint64_t value, std::size_t bytes) {
  std::array<std::uint8_t, 8> le{};
  store_le(le, 0, value, bytes);
  hash.update(std::span(le.data(), bytes));
}

}  // namespace

Digest vocabulary_digest(std::span<const VocabularyEntry> entries) noexcept {
  Sha256 hash;
  hash.update(deployment::kVocabularyDomainTag);
  hash_le(hash, 0, 1);
  hash_le(hash, kVocabularySchemaVersion, 4);
  hash_le(hash, lexer::kLexicalSpecId.size(), 4);
  hash.update(lexer::kLexicalSpecId);
  hash_le(hash, kVocabularySize, 4);
  hash_le(hash, kPaddingId, 1);
  hash_le(hash, kUnknownId, 1);
  hash_le(hash, entries.size(), 4);
  for (const VocabularyEntry& entry : entries) {
    hash_le(hash, entry.id, 1);
    hash_le(hash, entry.frequency, 8);
    hash_le(hash, entry.token.size(), 4);
    hash.update(entry.token);
  }
  return hash.finish();
}

std::expected<Vocabulary, VocabularyError> Vocabulary::build(std::vector<VocabularyEntry> entries) {
  if (entries.size() > kMaxEntries) {
    return std::unexpected(VocabularyError{.reason = Reason::TooManyEntries, .value = entries.size()});
  }
  if (auto checked = check_entries_alone(entries); !checked) return std::unexpected(checked.error());
  if (auto checked = check_sequence_and_uniqueness(entries); !checked) return std::unexpected(checked.error());
  if (auto checked = check_ranking(entries); !checked) return std::unexpected(checked.error());

  Vocabulary vocabulary;
  // Tokens are unique (checked above): each takes the first free slot on
  // its probe sequence.
  for (std::size_t position = 0; position < entries.size(); ++position) {
    std::size_t slot = token_slot(entries[position].token, kSlots);
    while (vocabulary.slots_[slot] != 0) slot = (slot + 1) % kSlots;
    vocabulary.slots_[slot] = static_cast<std::uint8_t>(position + 1);
  }
  vocabulary.digest_ = vocabulary_digest(entries);
  vocabulary.entries_ = std::move(entries);
  return vocabulary;
}

namespace {

// The file form that serialize_vocabulary writes (every vocabulary the
// training exports is in it), read without the general JSON reader. Nothing
// here is trusted: the entries go through build() like any others, and the
// file must be byte for byte what serialize_vocabulary writes for what was
// read, its digest included. Anything else is left to the general reader,
// which gives the verdict (and the error) for every other file.
std::optional<Vocabulary> read_file_form(std::string_view file) {
  std::string_view rest = file;
  const auto take = [&rest](std::string_view literal) {
    if (!rest.starts_with(literal)) return false;
    rest.remove_prefix(literal.size());
    return true;
  };
  const auto take_decimal = [&rest](std::uint64_t& value) {
    const auto [end, fault] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (fault != std::errc{}) return false;
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    return true;
  };
  if (!take(R"({"schema_version":1,"lexical_spec":")") || !take(lexer::kLexicalSpecId) ||
      !take(R"(","vocabulary_size":128,"pad_id":0,"unk_id":1,"entries":[)")) {
    return std::nullopt;
  }
  try {
    std::vector<VocabularyEntry> entries;
    while (!rest.starts_with(']')) {
      if (entries.size() == kMaxEntries || (!entries.empty() && !take(","))) return std::nullopt;
      std::uint64_t id = 0;
      VocabularyEntry& entry = entries.emplace_back();
      if (!take(R"({"id":)") || !take_decimal(id) || id > 0xFF || !take(R"(,"token_hex":")")) return std::nullopt;
      const std::size_t hex_digits = rest.find('"');
      if (hex_digits == std::string_view::npos) return std::nullopt;
      entry.id = static_cast<std::uint8_t>(id);
      entry.token.resize(hex_digits / 2);
      const std::span token(reinterpret_cast<std::uint8_t*>(entry.token.data()), entry.token.size());
      if (!decode_hex(rest.substr(0, hex_digits), token)) return std::nullopt;
      rest.remove_prefix(hex_digits);
      if (!take(R"(","frequency":)") || !take_decimal(entry.frequency) || !take("}")) return std::nullopt;
    }
    auto vocabulary = Vocabulary::build(std::move(entries));
    if (!vocabulary || serialize_vocabulary(*vocabulary) != file) return std::nullopt;
    return *std::move(vocabulary);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace

std::expected<Vocabulary, VocabularyError> Vocabulary::parse(std::span<const std::uint8_t> file) {
  if (file.size() > kMaxVocabularyFileBytes) {
    return std::unexpected(VocabularyError{.reason = Reason::FileTooLarge, .value = file.size()});
  }
  if (auto vocabulary = read_file_form(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()))) {
    return *std::move(vocabulary);
  }
  auto serialized = read_json(file);
  if (!serialized) return std::unexpected(serialized.error());
  if (auto checked = check_header(*serialized); !checked) return std::unexpected(checked.error());
  auto stated_digest = decode_digest_field(serialized->sha256);
  if (!stated_digest) return std::unexpected(stated_digest.error());

  std::vector<VocabularyEntry> entries;
  try {
    entries.reserve(serialized->entries.size());
  } catch (const std::bad_alloc&) {
    return std::unexpected(out_of_memory(serialized->entries.size() * sizeof(VocabularyEntry)));
  }
  for (std::size_t i = 0; i < serialized->entries.size(); ++i) {
    auto entry = decode_entry(serialized->entries[i], i);
    if (!entry) return std::unexpected(entry.error());
    entries.push_back(*std::move(entry));
  }
  auto vocabulary = build(std::move(entries));
  if (!vocabulary) return std::unexpected(vocabulary.error());
  if (vocabulary->digest() != *stated_digest) return std::unexpected(failure(Reason::DigestMismatch));
  return vocabulary;
}

std::expected<Vocabulary, VocabularyError> Vocabulary::parse(std::string_view file) {
  return parse(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
}

std::optional<std::uint8_t> Vocabulary::lookup(std::string_view key) const noexcept {
  for (std::size_t slot = token_slot(key, kSlots);; slot = (slot + 1) % kSlots) {
    const std::uint8_t held = slots_[slot];
    if (held == 0) return std::nullopt;
    const VocabularyEntry& entry = entries_[held - 1];
    if (entry.token == key) return entry.id;
  }
}

std::string serialize_vocabulary(std::span<const VocabularyEntry> entries, const Digest& digest) {
  std::string out = R"({"schema_version":1,"lexical_spec":")";
  out += lexer::kLexicalSpecId;
  out += R"(","vocabulary_size":128,"pad_id":0,"unk_id":1,"entries":[)";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ',';
    out += R"({"id":)";
    append_decimal(out, std::uint64_t{entries[i].id});
    out += R"(,"token_hex":")";
    append_hex(out, entries[i].token);
    out += R"(","frequency":)";
    append_decimal(out, entries[i].frequency);
    out += '}';
  }
  out += R"(],"sha256":")";
  out += to_hex(digest);
  out += "\"}\n";
  return out;
}

std::string serialize_vocabulary(const Vocabulary& vocabulary) {
  return serialize_vocabulary(vocabulary.entries(), vocabulary.digest());
}

}  // namespace tessil::representation
