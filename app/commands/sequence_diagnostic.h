// Building the SequenceDiagnostic of one reconstructed sequence, with the
// consistency checks that make an inconsistent reconstruction an internal
// error instead of a wrong document.
#pragma once

#include <optional>

#include "app/commands/documents.h"
#include "engine/representation/sequence.h"

namespace tessil::app {

// From the sequence's 1024 slots and its token count n (before truncation),
// with r = min(n, 1024):
//   token_ids      the first r ids, then zeros; nothing if one of those r is 0
//   retained / padding / unknown   r, 1024 - r, the r ids equal to 1
//   valid_window_mask  n <= 1024: window w true exactly when w <= n - 3;
//                      n > 1024: all true but 510 and 511 (the head/tail join)
//   valid_windows  the true entries; nothing unless n - 2 (3 <= n <= 1024),
//                  0 (n < 3) or 1020 (n > 1024)
//   truncated      n > 1024
// Nothing, too, when the sequence's own window mask differs from that rule.
[[nodiscard]] std::optional<SequenceDiagnostic> build_sequence_diagnostic(
    const representation::TokenSequence& sequence);

}  // namespace tessil::app
