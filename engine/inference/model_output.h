// The network's verdict on one pair, before the threshold is applied: what
// the Siamese CNN gives, and what the engine facade hands on.
#pragma once

#include <cstdint>

#include "engine/deployment.h"

namespace tessil::inference {

struct ModelOutput {
  float logit = 0.0F;      // the model's precision (single for E10)
  double score = 0.0;      // the single-precision sigmoid, widened exactly
  double threshold = 0.0;  // the artifact's
  std::uint8_t experiment = deployment::kExperiment;

  friend bool operator==(const ModelOutput&, const ModelOutput&) = default;
};

}  // namespace tessil::inference
