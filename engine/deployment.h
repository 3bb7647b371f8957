// Constants of this deployment. They bind every vocabulary and model artifact
// that Tessil Studio ships: a file made with other tags is refused at load.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tessil::deployment {

// Vocabulary digest field 1: 15 ASCII characters, then one zero byte.
inline constexpr std::string_view kVocabularyDomainTag = "tessil-vocab-v1";
static_assert(kVocabularyDomainTag.size() == 15);

// First 16 bytes of the schema digest message.
inline constexpr std::string_view kSchemaDomainTag = "tessil-schema-v1";
static_assert(kSchemaDomainTag.size() == 16);

// Largest source accepted anywhere, in UTF-8 bytes ("64 KiB").
inline constexpr std::size_t kMaxSourceBytes = 65536;

// Ceilings (and the start-up values) of the engine load configuration.
inline constexpr std::uint64_t kMinArtifactBytes = 160;  // header + trailer
inline constexpr std::uint64_t kMaxArtifactBytes = 1048576;
inline constexpr std::uint64_t kMaxParameters = 16384;
inline constexpr std::uint64_t kMaxTrees = 128;
inline constexpr std::uint64_t kMaxNodesPerTree = 31;
inline constexpr std::uint64_t kMaxTotalNodes = 3968;
inline constexpr std::uint64_t kMaxTreeDepth = 4;
inline constexpr std::uint64_t kMaxVocabularyBytes = 1048576;
inline constexpr std::uint8_t kExperiment = 10;
// A tree of depth kMaxTreeDepth has at most 2^(depth + 1) - 1 nodes, and the
// total ceiling is every tree at its ceiling.
static_assert(kMaxNodesPerTree == (std::uint64_t{1} << (kMaxTreeDepth + 1)) - 1);
static_assert(kMaxTotalNodes == kMaxTrees * kMaxNodesPerTree);

// The deployment descriptor's constants (the application writes them).
inline constexpr std::uint32_t kDocumentSchemaVersion = 1;
inline constexpr std::string_view kExperimentId = "E10";
inline constexpr std::string_view kModelFamily = "siamese_cnn";
inline constexpr std::string_view kRepresentation = "sequence_pair";
inline constexpr std::uint64_t kParameterCount = 3649;
inline constexpr bool kDevelopment = true;
inline constexpr bool kArtifactVerified = true;

}  // namespace tessil::deployment
