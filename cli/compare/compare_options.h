// The command line of `tessil compare`: what to compare, which pairs to
// list, how to write them.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/intake/text_decoding.h"

namespace tessil::cli {

enum class OutputFormat : std::uint8_t { Table, Json, Csv, Html };

// "table", "json", "csv", "html".
[[nodiscard]] std::string_view output_format_name(OutputFormat format) noexcept;

inline constexpr std::string_view kDefaultIncludes[] = {"*.py", "*.pyw", "*.ipynb"};
// Listed by default: the pairs at or above the similarity threshold, at least this many
// of the highest and at most kDefaultTop (so that ten thousand files, whose
// pairs above the threshold can run into millions, stay readable and small).
inline constexpr std::size_t kDefaultAtLeast = 50;
inline constexpr std::size_t kDefaultTop = 1000;

struct CompareOptions {
  std::vector<std::string> paths;
  std::vector<std::string> include;  // file-name globs; kDefaultIncludes when none given
  std::vector<std::string> base;     // starter code: files or directories
  bool by_folder = false;
  std::optional<double> min_similarity;     // --min-similarity
  std::optional<double> task_forced_share;  // --task-forced; kDefaultTaskForcedShare otherwise
  bool account = false;                     // --account: the model's per-filter account in JSON
  std::optional<std::size_t> top;           // --top
  std::optional<OutputFormat> format;
  std::optional<std::string> output;
  bool pretty = false;
  bool quiet = false;
  std::optional<std::size_t> jobs;                          // --jobs; the machine's cores otherwise
  std::string fallback_encoding{kDefaultFallbackEncoding};  // --fallback-encoding
  std::optional<std::string> info;                          // --info: who handed in what, and when
};

// Parses the arguments after "compare". Nothing to run means an exit status:
// 0 after --help (the help on `out`), 2 for a usage error (one line and the
// usage on `err`).
[[nodiscard]] std::expected<CompareOptions, int> parse_compare_options(std::span<const std::string_view> args,
                                                                       std::ostream& out, std::ostream& err);

// Which pairs are listed, once the threshold is known: the `limit` highest,
// of which only those scoring at least `floor` or ranking among the first
// `at_least` are kept.
struct ListingRule {
  std::optional<double> floor;
  std::size_t limit = kDefaultTop;
  std::size_t at_least = 0;
};

// --min-similarity S: floor S. --top K: at most K (with no
// --min-similarity, the K highest whatever their similarity). Neither: floor
// the threshold, at least 50, at most 1000. Pairs sharing nothing are never
// listed.
[[nodiscard]] ListingRule listing_rule(const CompareOptions& options, double threshold) noexcept;

// The format used: --format, else the --output file's extension in any case
// (.json, .csv, .html, .htm; .HTML too), else a table when standard output is a terminal and
// JSON otherwise.
[[nodiscard]] OutputFormat chosen_format(const CompareOptions& options, bool stdout_is_terminal);

}  // namespace tessil::cli
