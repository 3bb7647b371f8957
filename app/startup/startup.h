// Start-up: locate the two model resources, check them, load the engine and
// create the StudioState that every command works on. Runs once, on the
// main thread, before any command; never fails outright: a failure is kept
// in the state's engine slot as the StudioError every command then reports.
//
// Checks, in order (the first failure is kept):
//   no resource directory                         STUDIO_RESOURCE_PATH
//   E10.bin metadata unreadable (absent, dangling
//     link, no permission)                        STUDIO_RESOURCE_MISSING
//   E10.bin not a regular file or another size    STUDIO_RESOURCE_SIZE
//   the same two for vocabulary.json              (same codes)
//   expected digest not 64 hex digits, or the
//     load configuration refused                  STUDIO_DEPLOYMENT_CONFIG
//   Engine::load fails                            STUDIO_MODEL_INITIALIZATION
//                                                 (upstream: the ENGINE_ code)
//   the loaded engine has no vocabulary           STUDIO_INTERNAL
// Symbolic links are followed. Each file is opened once, without blocking,
// and checked on the opened descriptor (a FIFO, device or directory is
// STUDIO_RESOURCE_SIZE, an open that fails STUDIO_RESOURCE_MISSING); the
// engine load reads those descriptors, so nothing swapped in at the path
// after the check is ever read or waited on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "app/commands/documents.h"
#include "app/commands/studio_state.h"

namespace tessil::app {

// What the deployment requires of its model files.
struct DeploymentExpectations {
  ResourceSizes sizes;
  std::string_view artifact_sha256;  // 64 hexadecimal digits (either case)
};

// The expectations of the shipped model, generated at configure time from
// resources/models/.
[[nodiscard]] DeploymentExpectations deployed_expectations();

// The engine slot start-up produces for `resource_dir` ("resources/models"
// inside it holds the two files).
[[nodiscard]] EngineSlot load_engine_slot(const std::optional<std::filesystem::path>& resource_dir,
                                          const DeploymentExpectations& expected);

// The setup hook's whole work: the state with the engine or the kept error.
[[nodiscard]] std::shared_ptr<StudioState> start_up(std::optional<std::filesystem::path> resource_dir,
                                                    const DeploymentExpectations& expected = deployed_expectations());

// The 32 bytes of a 64-digit hexadecimal digest ("0"-"9", "a"-"f", "A"-"F"),
// or nothing for any other text.
[[nodiscard]] std::optional<Digest> decode_hex_digest(std::string_view hex);

}  // namespace tessil::app
