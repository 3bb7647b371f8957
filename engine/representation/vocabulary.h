// The token vocabulary: 128 identifiers (0 padding, 1 unknown, 2..127 the
// entries), read once from "vocabulary.json", then immutable and shared
// without a lock.
//
// Entry i has identifier i + 2; entries are ranked by frequency (highest
// first) and, on equal frequency, by token in ascending byte order. The
// digest is SHA-256 over the vocabulary's content (not the file's bytes):
//   domain tag "tessil-vocab-v1" + NUL | u32 1 | u32 25 | lexical specification id |
//   u32 128 | u8 0 | u8 1 | u32 n | n x (u8 id, u64 frequency, u32 length, token)
// all integers little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sha256.h"

namespace tessil::representation {

inline constexpr std::uint32_t kVocabularySchemaVersion = 1;
inline constexpr std::uint32_t kVocabularySize = 128;
// The two reserved ids: padding after a short source (embeds to zero) and
// every token the vocabulary does not hold.
inline constexpr std::uint8_t kPaddingId = 0;
inline constexpr std::uint8_t kUnknownId = 1;
inline constexpr std::uint8_t kFirstEntryId = 2;
inline constexpr std::uint8_t kLastEntryId = 127;
inline constexpr std::size_t kMaxEntries = 126;
// The entries take every id after the two reserved ones, up to the last.
static_assert(kUnknownId == kPaddingId + 1 && kFirstEntryId == kUnknownId + 1);
static_assert(kLastEntryId + 1 == kVocabularySize && kMaxEntries == kLastEntryId - kFirstEntryId + 1);
inline constexpr std::size_t kMaxTokenBytes = 65536;
inline constexpr std::size_t kMaxTokenHexDigits = 2 * kMaxTokenBytes;
// Largest vocabulary file `Vocabulary::parse` looks at (32 MiB).
inline constexpr std::size_t kMaxVocabularyFileBytes = 33554432;

// How the JSON of a vocabulary file broke the member rules.
enum class MalformedJson : std::uint8_t {
  Syntax,          // not JSON at all, or cut short
  ByteOrderMark,   // the file starts with EF BB BF
  TrailingData,    // something other than white space after the value
  WrongType,       // a value of another JSON type than its member's
  IntegerRange,    // negative, fraction, exponent or wider than the member
  UnknownMember,   // a member that is not in the table, or an array value too many
  RepeatedMember,  // a member given twice
  MissingMember,   // a required member is absent, or too few array values
};

// Why a vocabulary was refused. Fields beyond `reason` hold its detail; the
// ones a reason does not name stay 0.
struct VocabularyError {
  enum class Reason : std::uint8_t {
    FileTooLarge,                  // value: the byte length
    MalformedFile,                 // malformed; offset: where a Syntax or TrailingData error stopped the reader
    UnsupportedSchemaVersion,      // value: the version
    LexicalSpecificationMismatch,  // -
    UnsupportedVocabularySize,     // value: the size
    ReservedIdentifierMismatch,    // -
    TooManyEntries,                // value: the entry count
    InvalidHexadecimal,            // -
    DigestFieldLength,             // -
    TokenTooLong,                  // position, value: the token's length in bytes
    EmptyToken,                    // position
    ZeroFrequency,                 // position
    InvalidIdentifier,             // position, value: the identifier
    DuplicateIdentifier,           // position, value: the identifier
    IdentifierOutOfSequence,       // expected, value: the identifier found
    DuplicateToken,                // earlier_position, position
    EntriesOutOfOrder,             // position: the later entry
    DigestMismatch,                // -
    OutOfMemory,                   // value: the size that could not be obtained
  };
  Reason reason = Reason::MalformedFile;
  std::uint64_t value = 0;
  std::uint64_t expected = 0;
  std::size_t position = 0;
  std::size_t earlier_position = 0;
  MalformedJson malformed = MalformedJson::Syntax;
  std::size_t offset = 0;

  friend bool operator==(const VocabularyError&, const VocabularyError&) = default;
};

// One entry: the canonical key (raw bytes), its ranking count, its identifier.
struct VocabularyEntry {
  std::string token;
  std::uint64_t frequency = 0;
  std::uint8_t id = 0;

  friend bool operator==(const VocabularyEntry&, const VocabularyEntry&) = default;
};

class Vocabulary {
 public:
  // Reads the bytes of a vocabulary file, object or array form, and checks
  // all of it. The checks run in this order and the first that fails is the
  // error:
  //  1. the size: at most kMaxVocabularyFileBytes (FileTooLarge);
  //  2. the JSON by the member rules (MalformedFile, with what broke them);
  //  3. the header values: schema_version 1 (UnsupportedSchemaVersion), the
  //     lexical_spec naming this scanner's grammar (LexicalSpecificationMismatch),
  //     vocabulary_size 128 (UnsupportedVocabularySize), pad_id 0 and unk_id 1
  //     (ReservedIdentifierMismatch), at most 126 entries (TooManyEntries);
  //  4. the sha256 field: 64 characters (DigestFieldLength) of lower-case
  //     hexadecimal (InvalidHexadecimal);
  //  5. each entry in file order: its token_hex at most 2 * kMaxTokenBytes
  //     digits (TokenTooLong) of lower-case hexadecimal (InvalidHexadecimal),
  //     a token that is not empty (EmptyToken), a frequency above 0
  //     (ZeroFrequency);
  //  6. the entries as build() checks them;
  //  7. the entries' digest is the sha256 field (DigestMismatch).
  // OutOfMemory wherever memory runs out.
  [[nodiscard]] static std::expected<Vocabulary, VocabularyError> parse(std::span<const std::uint8_t> file);
  [[nodiscard]] static std::expected<Vocabulary, VocabularyError> parse(std::string_view file);

  // Builds from entries in identifier order. The checks run in this order:
  //  1. at most 126 entries (TooManyEntries);
  //  2. each entry alone, in order: an id in 2..127 (InvalidIdentifier), a
  //     token that is not empty (EmptyToken) of at most kMaxTokenBytes
  //     (TokenTooLong), a frequency above 0 (ZeroFrequency), an id not seen
  //     before (DuplicateIdentifier);
  //  3. ids 2, 3, ... in sequence (IdentifierOutOfSequence), each token once
  //     (DuplicateToken);
  //  4. the ranking: frequencies descending, ties by token bytes ascending
  //     (EntriesOutOfOrder).
  [[nodiscard]] static std::expected<Vocabulary, VocabularyError> build(std::vector<VocabularyEntry> entries);

  // The identifier of the entry whose token is exactly `key`, or nothing.
  // One hash of the key and, as a rule, one comparison; no allocation.
  [[nodiscard]] std::optional<std::uint8_t> lookup(std::string_view key) const noexcept;

  [[nodiscard]] const Digest& digest() const noexcept { return digest_; }
  [[nodiscard]] std::span<const VocabularyEntry> entries() const noexcept { return entries_; }

 private:
  Vocabulary() = default;

  // Entries by a hash of their token, open addressing with linear probing:
  // twice as many slots as the most entries, so a probe sequence is short
  // and always meets an empty slot.
  static constexpr std::size_t kSlots = 256;
  static_assert(kSlots >= 2 * kMaxEntries);

  std::vector<VocabularyEntry> entries_;
  std::array<std::uint8_t, kSlots> slots_{};  // entry position + 1; 0: empty
  Digest digest_{};
};

// The digest of entries in identifier order (no checks made).
[[nodiscard]] Digest vocabulary_digest(std::span<const VocabularyEntry> entries) noexcept;

// The file form of `vocabulary`, exactly these bytes: one compact JSON object
// without white space, members in table order
//   {"schema_version":1,"lexical_spec":"tessil-lexical-2026-11-29",
//    "vocabulary_size":128,"pad_id":0,"unk_id":1,
//    "entries":[{"id":2,"token_hex":"...","frequency":N},...],"sha256":"..."}
// (entries as objects with members id, token_hex, frequency; hexadecimal in
// lower case; integers in plain decimal), then one line feed.
[[nodiscard]] std::string serialize_vocabulary(const Vocabulary& vocabulary);

// Same bytes for entries that need not be valid and a digest of the caller's
// choosing: lets tests write hostile files.
[[nodiscard]] std::string serialize_vocabulary(std::span<const VocabularyEntry> entries, const Digest& digest);

}  // namespace tessil::representation
