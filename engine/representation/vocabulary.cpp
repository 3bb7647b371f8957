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
// The grammar of a vocabulary file, which the two readers and the writer
// share: the members of the file's object and of each entry, each with what
// its value holds, in the order the file form writes them. The general
// reader takes the members in any order, entries as objects or arrays of
// three values, and any JSON spelling; the file-form reader and the writer
// only the file form (serialize_vocabulary).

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

// What a member's value holds, and for integers how wide it may be.
enum class Slot : std::uint8_t { U8, U32, U64, Text, Entries };

struct Member {
  std::string_view name;
  Slot slot;
};

enum class FileMember : std::uint8_t { SchemaVersion, LexicalSpec, VocabularySize, PadId, UnkId, Entries, Sha256 };
constexpr std::array<Member, 7> kFileMembers = {{
    {"schema_version", Slot::U32},
    {"lexical_spec", Slot::Text},
    {"vocabulary_size", Slot::U64},
    {"pad_id", Slot::U8},
    {"unk_id", Slot::U8},
    {"entries", Slot::Entries},
    {"sha256", Slot::Text},
}};

enum class EntryMember : std::uint8_t { Id, TokenHex, Frequency };
constexpr std::array<Member, 3> kEntryMembers = {{
    {"id", Slot::U8},
    {"token_hex", Slot::Text},
    {"frequency", Slot::U64},
}};

bool is_integer(Slot slot) { return slot == Slot::U8 || slot == Slot::U32 || slot == Slot::U64; }

std::uint64_t width_limit(Slot slot) {
  switch (slot) {
    case Slot::U8: return std::numeric_limits<std::uint8_t>::max();
    case Slot::U32: return std::numeric_limits<std::uint32_t>::max();
    case Slot::U64:
    case Slot::Text:
    case Slot::Entries: return std::numeric_limits<std::uint64_t>::max();
  }
  return 0;
}

// Where each member's value is kept. An integer has been checked against its
// slot's width, a text member is given a text.
void store_integer(SerializedVocabulary& file, FileMember member, std::uint64_t value) {
  switch (member) {
    case FileMember::SchemaVersion: file.schema_version = static_cast<std::uint32_t>(value); return;
    case FileMember::VocabularySize: file.vocabulary_size = value; return;
    case FileMember::PadId: file.pad_id = static_cast<std::uint8_t>(value); return;
    case FileMember::UnkId: file.unk_id = static_cast<std::uint8_t>(value); return;
    case FileMember::LexicalSpec:
    case FileMember::Entries:
    case FileMember::Sha256: return;
  }
}

void store_text(SerializedVocabulary& file, FileMember member, std::string&& value) {
  switch (member) {
    case FileMember::LexicalSpec: file.lexical_spec = std::move(value); return;
    case FileMember::Sha256: file.sha256 = std::move(value); return;
    case FileMember::SchemaVersion:
    case FileMember::VocabularySize:
    case FileMember::PadId:
    case FileMember::UnkId:
    case FileMember::Entries: return;
  }
}

void store_integer(SerializedEntry& entry, EntryMember member, std::uint64_t value) {
  switch (member) {
    case EntryMember::Id: entry.id = static_cast<std::uint8_t>(value); return;
    case EntryMember::Frequency: entry.frequency = value; return;
    case EntryMember::TokenHex: return;
  }
}

void store_text(SerializedEntry& entry, EntryMember member, std::string&& value) {
  switch (member) {
    case EntryMember::TokenHex: entry.token_hex = std::move(value); return;
    case EntryMember::Id:
    case EntryMember::Frequency: return;
  }
}

// What the writer writes for each member.
std::uint64_t integer_of(const SerializedVocabulary& file, FileMember member) {
  switch (member) {
    case FileMember::SchemaVersion: return file.schema_version;
    case FileMember::VocabularySize: return file.vocabulary_size;
    case FileMember::PadId: return file.pad_id;
    case FileMember::UnkId: return file.unk_id;
    case FileMember::LexicalSpec:
    case FileMember::Entries:
    case FileMember::Sha256: return 0;
  }
  return 0;
}

std::string_view text_of(const SerializedVocabulary& file, FileMember member) {
  switch (member) {
    case FileMember::LexicalSpec: return file.lexical_spec;
    case FileMember::Sha256: return file.sha256;
    case FileMember::SchemaVersion:
    case FileMember::VocabularySize:
    case FileMember::PadId:
    case FileMember::UnkId:
    case FileMember::Entries: return {};
  }
  return {};
}

std::uint64_t integer_of(const SerializedEntry& entry, EntryMember member) {
  switch (member) {
    case EntryMember::Id: return entry.id;
    case EntryMember::Frequency: return entry.frequency;
    case EntryMember::TokenHex: return 0;
  }
  return 0;
}

std::string_view text_of(const SerializedEntry& entry, EntryMember member) {
  switch (member) {
    case EntryMember::TokenHex: return entry.token_hex;
    case EntryMember::Id:
    case EntryMember::Frequency: return {};
  }
  return {};
}

// ---------------------------------------------------------------------------
// The file form, written and read back by the grammar in its order: one
// object without white space, texts without escapes, integers in plain
// decimal, then a line feed.

template <class Record, class Name, std::size_t kCount, class WriteEntries>
void write_object(std::string& out, const Record& record, const std::array<Member, kCount>& members,
                  WriteEntries&& write_entries) {
  out += '{';
  for (std::size_t i = 0; i < kCount; ++i) {
    const auto member = static_cast<Name>(i);
    if (i > 0) out += ',';
    out += '"';
    out += members[i].name;
    out += "\":";
    const Slot slot = members[i].slot;
    if (is_integer(slot)) {
      append_decimal(out, integer_of(record, member));
    } else if (slot == Slot::Text) {
      out += '"';
      out += text_of(record, member);
      out += '"';
    } else {
      write_entries();
    }
  }
  out += '}';
}

std::string write_file_form(const SerializedVocabulary& file) {
  std::string out;
  write_object<SerializedVocabulary, FileMember>(out, file, kFileMembers, [&] {
    out += '[';
    for (std::size_t i = 0; i < file.entries.size(); ++i) {
      if (i > 0) out += ',';
      write_object<SerializedEntry, EntryMember>(out, file.entries[i], kEntryMembers, [] {});
    }
    out += ']';
  });
  out += '\n';
  return out;
}

// Takes the file form and nothing else: whatever it refuses goes to the
// general reader, which gives the verdict and the error. Everything it takes
// is JSON that the general reader reads to the same members (no white
// space, escapes, signs, leading zeros, fractions or bytes outside printable
// ASCII in texts), so the two cannot disagree about a file.
class FileFormReader {
 public:
  explicit FileFormReader(std::string_view file) : rest_(file) {}

  std::optional<SerializedVocabulary> read() {
    SerializedVocabulary file;
    const bool ok = object<FileMember>(kFileMembers, [&](FileMember member, Slot slot) {
      if (is_integer(slot)) return integer(slot, [&](std::uint64_t value) { store_integer(file, member, value); });
      if (slot == Slot::Text) return text([&](std::string&& value) { store_text(file, member, std::move(value)); });
      return entries(file.entries);
    });
    if (!ok || (rest_ != "" && rest_ != "\n")) return std::nullopt;
    return file;
  }

 private:
  bool take(std::string_view literal) {
    if (!rest_.starts_with(literal)) return false;
    rest_.remove_prefix(literal.size());
    return true;
  }

  template <class Name, std::size_t kCount, class Value>
  bool object(const std::array<Member, kCount>& members, Value&& value) {
    if (!take("{")) return false;
    for (std::size_t i = 0; i < kCount; ++i) {
      if ((i > 0 && !take(",")) || !take("\"") || !take(members[i].name) || !take("\":")) return false;
      if (!value(static_cast<Name>(i), members[i].slot)) return false;
    }
    return take("}");
  }

  template <class Store>
  bool integer(Slot slot, Store&& store) {
    const std::size_t digits = std::min(rest_.find_first_not_of("0123456789"), rest_.size());
    if (digits == 0 || (digits > 1 && rest_.front() == '0')) return false;
    std::uint64_t value = 0;
    const auto [end, fault] = std::from_chars(rest_.data(), rest_.data() + digits, value);
    if (fault != std::errc{} || value > width_limit(slot)) return false;
    store(value);
    rest_.remove_prefix(digits);
    return true;
  }

  template <class Store>
  bool text(Store&& store) {
    if (!take("\"")) return false;
    const auto plain = [](char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; };
    const auto end = std::ranges::find_if_not(rest_, plain);
    if (end == rest_.end() || *end != '"') return false;
    const auto length = static_cast<std::size_t>(end - rest_.begin());
    store(std::string(rest_.substr(0, length)));
    rest_.remove_prefix(length + 1);
    return true;
  }

  bool entries(std::vector<SerializedEntry>& out) {
    if (!take("[")) return false;
    while (!take("]")) {
      // More entries than a vocabulary holds: the general reader names them.
      if (out.size() == kMaxEntries || (!out.empty() && !take(","))) return false;
      SerializedEntry& entry = out.emplace_back();
      const bool ok = object<EntryMember>(kEntryMembers, [&](EntryMember member, Slot slot) {
        if (is_integer(slot)) return integer(slot, [&](std::uint64_t value) { store_integer(entry, member, value); });
        return text([&](std::string&& value) { store_text(entry, member, std::move(value)); });
      });
      if (!ok) return false;
    }
    return true;
  }

  std::string_view rest_;
};

std::optional<SerializedVocabulary> read_file_form(std::string_view file) {
  try {
    return FileFormReader(file).read();
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // the general reader reports it
  }
}

// ---------------------------------------------------------------------------
// The general reader: any JSON by the member rules alone.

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
    const auto members = level.entry ? std::span<const Member>(kEntryMembers) : std::span<const Member>(kFileMembers);
    const auto found = std::ranges::find(members, name, &Member::name);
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

  // What the next value fills: a member of the file or of an entry, or (in
  // the entries array) a new entry. Nothing when an array has all its values
  // already (a value too many is an unknown member).
  struct Target {
    bool new_entry = false;
    Slot slot = Slot::U8;
  };

  bool refuse(MalformedJson how) {
    error = malformed(how);
    return false;
  }
  bool wrong_type() { return target() || levels_.empty() ? refuse(MalformedJson::WrongType) : refuse_extra(); }
  bool refuse_extra() { return refuse(MalformedJson::UnknownMember); }

  std::optional<Target> target() const {
    if (levels_.empty()) return std::nullopt;
    const Level& level = levels_.back();
    if (level.entries) return Target{.new_entry = true};
    const auto members = level.entry ? std::span<const Member>(kEntryMembers) : std::span<const Member>(kFileMembers);
    if (level.slot >= members.size()) return std::nullopt;
    return Target{.slot = members[level.slot].slot};
  }

  // After a value in an array, the next one fills the next slot.
  void advance() {
    Level& level = levels_.back();
    if (!level.object && !level.entries) ++level.slot;
  }

  bool integer(std::uint64_t value) {
    if (levels_.empty()) return refuse(MalformedJson::WrongType);
    const auto next = target();
    if (!next) return refuse_extra();
    if (next->new_entry || !is_integer(next->slot)) return refuse(MalformedJson::WrongType);
    if (value > width_limit(next->slot)) return refuse(MalformedJson::IntegerRange);
    const Level& level = levels_.back();
    if (level.entry) {
      store_integer(result.entries.back(), static_cast<EntryMember>(level.slot), value);
    } else {
      store_integer(result, static_cast<FileMember>(level.slot), value);
    }
    advance();
    return true;
  }

  bool text(std::string& value) {
    if (levels_.empty()) return refuse(MalformedJson::WrongType);
    const auto next = target();
    if (!next) return refuse_extra();
    if (next->new_entry || next->slot != Slot::Text) return refuse(MalformedJson::WrongType);
    const Level& level = levels_.back();
    if (level.entry) {
      store_text(result.entries.back(), static_cast<EntryMember>(level.slot), std::move(value));
    } else {
      store_text(result, static_cast<FileMember>(level.slot), std::move(value));
    }
    advance();
    return true;
  }

  bool open(bool object) {
    if (levels_.empty()) {
      if (finished_) return refuse(MalformedJson::TrailingData);
      levels_.push_back(Level{.object = object});
      return true;
    }
    const auto next = target();
    if (!next) return refuse_extra();
    if (next->new_entry) {
      result.entries.emplace_back();
      levels_.push_back(Level{.object = object, .entry = true});
      return true;
    }
    if (next->slot != Slot::Entries || object) return refuse(MalformedJson::WrongType);
    levels_.push_back(Level{.object = false, .entries = true});
    return true;
  }

  bool close() {
    const Level level = levels_.back();
    levels_.pop_back();
    if (!level.entries) {
      const std::size_t required = level.entry ? kEntryMembers.size() : kFileMembers.size();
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

std::expected<SerializedVocabulary, VocabularyError> read_vocabulary_file(std::span<const std::uint8_t> file) {
  if (auto direct = read_file_form(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()))) {
    return *std::move(direct);
  }
  return read_json(file);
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

std::expected<Vocabulary, VocabularyError> Vocabulary::parse(std::span<const std::uint8_t> file) {
  if (file.size() > kMaxVocabularyFileBytes) {
    return std::unexpected(VocabularyError{.reason = Reason::FileTooLarge, .value = file.size()});
  }
  // The file form the training exports is read directly; any other file, or
  // one the direct reader refuses, by the general reader, which gives the
  // verdict. Both give the same members, checked alike from here on.
  auto serialized = read_vocabulary_file(file);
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
  SerializedVocabulary file;
  file.schema_version = kVocabularySchemaVersion;
  file.lexical_spec = lexer::kLexicalSpecId;
  file.vocabulary_size = kVocabularySize;
  file.pad_id = kPaddingId;
  file.unk_id = kUnknownId;
  file.sha256 = to_hex(digest);
  file.entries.reserve(entries.size());
  for (const VocabularyEntry& entry : entries) {
    SerializedEntry& written = file.entries.emplace_back();
    written.id = entry.id;
    append_hex(written.token_hex, entry.token);
    written.frequency = entry.frequency;
  }
  return write_file_form(file);
}

std::string serialize_vocabulary(const Vocabulary& vocabulary) {
  return serialize_vocabulary(vocabulary.entries(), vocabulary.digest());
}

}  // namespace tessil::representation
