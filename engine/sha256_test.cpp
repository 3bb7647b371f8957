#include "engine/sha256.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/hex.h"

namespace tessil {
namespace {

struct Vector {
  const char* name;
  std::string message;
  const char* hex;
};

std::vector<Sha256Compression> runnable_compressions() {
  std::vector<Sha256Compression> kinds;
  for (const auto kind : {Sha256Compression::Portable, Sha256Compression::ShaExtensions}) {
    if (cpu_supports(kind)) kinds.push_back(kind);
  }
  return kinds;
}

Digest digest_with(Sha256Compression kind, std::string_view message) {
  Sha256 hash(kind);
  hash.update(message);
  return hash.finish();
}

TEST(Sha256, MatchesTheFipsVectors) {
  const Vector vectors[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"one million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(to_hex(sha256(v.message)), v.hex);
    for (const Sha256Compression kind : runnable_compressions()) {
      EXPECT_EQ(to_hex(digest_with(kind, v.message)), v.hex) << static_cast<int>(kind);
    }
  }
}

// The SHA extensions against the portable code on random messages of every
// length around the block and padding boundaries, and some long ones.
TEST(Sha256, EveryCompressionGivesThePortableDigest) {
  std::mt19937 random(180);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (const std::size_t n : {1000UL, 4096UL, 14756UL, 65537UL}) lengths.push_back(n);
  for (const std::size_t n : lengths) {
    std::string message(n, '\0');
    for (char& c : message) c = static_cast<char>(random());
    const Digest portable = digest_with(Sha256Compression::Portable, message);
    for (const Sha256Compression kind : runnable_compressions()) {
      ASSERT_EQ(digest_with(kind, message), portable) << n << " bytes, compression " << static_cast<int>(kind);
    }
    EXPECT_EQ(sha256(message), portable);
  }
}

TEST(Sha256, StreamingInAnyPiecesGivesTheOneShotDigest) {
  std::string message;
  for (int i = 0; i < 1000; ++i) message.push_back(static_cast<char>(i * 7 + 3));
  const Digest whole = sha256(message);
  // Piece sizes straddle the 64-byte block and the 56-byte padding boundary.
  for (const std::size_t piece : {1UL, 3UL, 55UL, 56UL, 63UL, 64UL, 65UL, 129UL, 999UL}) {
    SCOPED_TRACE(piece);
    Sha256 hash;
    for (std::size_t at = 0; at < message.size(); at += piece) {
      hash.update(std::string_view(message).substr(at, piece));
    }
    EXPECT_EQ(hash.finish(), whole);
  }
}

TEST(Sha256, PaddingBoundaryLengths) {
  // Lengths 55, 56 and 64 need one, two and two final blocks.
  EXPECT_EQ(to_hex(sha256(std::string(55, 'a'))), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318");
  EXPECT_EQ(to_hex(sha256(std::string(56, 'a'))), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
  EXPECT_EQ(to_hex(sha256(std::string(64, 'a'))), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
}

}  // namespace
}  // namespace tessil
