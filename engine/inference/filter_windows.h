// Where each filter of the shared encoder reached its maximum: the window
// whose rectified sum is the pooled value. The network's own arithmetic,
// replayed for one sequence; used to account for a score, never to make one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/inference/artifact.h"
#include "engine/inference/cnn.h"
#include "engine/inference/trigram_cache.h"
#include "engine/representation/sequence.h"

namespace tessil::inference {

// Per filter, a window index in 0..1021, or nothing when the sequence has no
// valid window.
using FilterWindows = std::array<std::optional<std::uint16_t>, kFilters>;

// For each filter, the first valid window of `sequence` whose rectified sum
// equals `pooled`'s value bit for bit (the sums are formed in the encoder's
// (channel, tap) order, so the maximum is found exactly). `pooled` must be
// the encoding of `sequence` under `parameters` and the ids must be below 128
// (both hold for an encoding SiameseCnn::encode made). A filter whose maximum
// is +0 names the first window whose sum was not positive. Windows whose
// trigram `cache` holds (a cache for `parameters`, exact by its contract)
// are read from it instead of being summed again.
[[nodiscard]] FilterWindows maximum_windows(const E10Parameters& parameters,
                                            const representation::TokenSequence& sequence, const Encoding& pooled,
                                            const TrigramCache* cache = nullptr) noexcept;

}  // namespace tessil::inference
