// The engine's trigram caches of one comparison, one per worker thread, made
// when a stage first needs that many and kept warm from stage to stage (the
// files traced for evidence were encoded by the same model moments before).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/inference/trigram_cache.h"

namespace tessil::cli {

class TrigramCaches {
 public:
  // `parameters` must outlive this object.
  explicit TrigramCaches(const inference::E10Parameters& parameters) : parameters_(parameters) {}

  // Caches for workers 0..threads-1; cache i is the same object in every call.
  [[nodiscard]] std::span<inference::TrigramCache> for_threads(std::size_t threads) {
    while (caches_.size() < threads) caches_.emplace_back(parameters_);
    return std::span(caches_).first(threads);
  }

 private:
  const inference::E10Parameters& parameters_;
  std::vector<inference::TrigramCache> caches_;
};

}  // namespace tessil::cli
