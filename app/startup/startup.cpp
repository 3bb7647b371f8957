#include "app/startup/startup.h"

#include "app/commands/engine_failures.h"
#include "app/startup/deployment.h"
#include "engine/hex.h"
#include "engine/inference/artifact.h"
#include "engine/regular_file.h"

namespace tessil::app {
namespace {

// The shipped artifact is generated into the build; the engine reads E10 only.
static_assert(deployment::kArtifactBytes == inference::kE10ArtifactBytes,
              "resources/models/E10.bin is not an E10 artifact (128 + 3649 * 4 + 32 bytes)");

// Opens one resource for the engine load, checked on the opened descriptor
// so that the file checked is the file read. Follows links: a link to a
// correct file is accepted, a dangling one is missing; a directory, FIFO or
// device named like the file, even one swapped in after the check of its
// path, has the wrong size and is never waited on (regular_file.h).
std::expected<RegularFile, StudioError> open_resource(const std::filesystem::path& path, std::uint64_t expected_bytes) {
  auto file = open_regular_file(path);
  if (!file) {
    const bool not_regular = file.error().reason == OpenRegularError::Reason::NotRegular;
    return std::unexpected(StudioError::of(not_regular ? StudioFailure::ResourceSize : StudioFailure::ResourceMissing));
  }
  if (file->size != expected_bytes) return std::unexpected(StudioError::of(StudioFailure::ResourceSize));
  return *std::move(file);
}

}  // namespace

DeploymentExpectations deployed_expectations() {
  return {{deployment::kArtifactBytes, deployment::kVocabularyBytes}, deployment::kArtifactSha256};
}

std::optional<Digest> decode_hex_digest(std::string_view hex) {
  Digest digest{};
  if (!decode_hex(hex, digest, HexLetters::EitherCase)) return std::nullopt;
  return digest;
}

EngineSlot load_engine_slot(const std::optional<std::filesystem::path>& resource_dir,
                            const DeploymentExpectations& expected) {
  if (!resource_dir) return std::unexpected(StudioError::of(StudioFailure::ResourcePath));
  const std::filesystem::path models = *resource_dir / "resources" / "models";
  const std::filesystem::path artifact = models / "E10.bin";
  const std::filesystem::path vocabulary = models / "vocabulary.json";

  const auto artifact_file = open_resource(artifact, expected.sizes.artifact_bytes);
  if (!artifact_file) return std::unexpected(artifact_file.error());
  const auto vocabulary_file = open_resource(vocabulary, expected.sizes.vocabulary_bytes);
  if (!vocabulary_file) return std::unexpected(vocabulary_file.error());

  const auto digest = decode_hex_digest(expected.artifact_sha256);
  if (!digest) return std::unexpected(StudioError::of(StudioFailure::DeploymentConfig));
  auto config = EngineLoadConfig::create(artifact, *digest, vocabulary);
  if (!config) return std::unexpected(StudioError::of(StudioFailure::DeploymentConfig));

  auto engine = Engine::load(*std::move(config), {artifact_file->fd.get(), vocabulary_file->fd.get()});
  if (!engine) return std::unexpected(start_up_failure(engine.error()));
  // The deployed representation cannot work without its vocabulary.
  if (engine->vocabulary() == nullptr) return std::unexpected(StudioError::of(StudioFailure::Internal));
  return std::move(*engine);
}

std::shared_ptr<StudioState> start_up(std::optional<std::filesystem::path> resource_dir,
                                      const DeploymentExpectations& expected) {
  return std::make_shared<StudioState>(load_engine_slot(resource_dir, expected), expected.sizes);
}

}  // namespace tessil::app
