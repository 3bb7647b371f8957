// The text formats of `tessil compare`: the summary line, the table for
// people and CSV for spreadsheets. Both list every skipped file with its
// reason as well as the pairs.
#pragma once

#include <string>

#include "cli/compare/comparison.h"

namespace tessil::cli {

// One line without a line break, e.g. "203 files, 201 compared, 2 skipped
// (1 TOO_LARGE, 1 NOT_UTF8); 20100 pairs scored, 40 at or above the
// threshold 0.5178, 63 listed".
[[nodiscard]] std::string summary_line(const Comparison& run);

// The summary, the skipped files, then the ranked pairs: rank, score,
// class, margin and both submissions.
[[nodiscard]] std::string compare_table(const Comparison& run);

// A header row, then one row per listed pair ("pair") and one per skipped
// file ("skipped"): kind,rank,score,logit,class,margin,a,b,file_a,file_b,
// skip_code,skip_message. Numbers in the documents' shortest exact form;
// fields quoted when they hold a comma, a quote or a line break.
[[nodiscard]] std::string compare_csv(const Comparison& run);

}  // namespace tessil::cli
