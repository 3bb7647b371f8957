// Reading and fingerprinting every found file once, with the reader `tessil
// analyze` reads a file with (the window's import rules and source limit,
// UTF-8) and its check that the source is not blank. Only the fingerprints
// are kept, never the text; the model encodes only the files of listed pairs.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cli/compare/parallel_for.h"
#include "cli/compare/progress.h"
#include "cli/compare/source_walk.h"
#include "engine/engine.h"

namespace tessil::cli {

struct SourceRecord {
  std::string path;
  std::string submission;
  std::uint64_t bytes = 0;       // as read, or the size the file reported
  std::optional<Digest> sha256;  // of the bytes read; none when not read whole
  std::optional<Skip> skip;      // why it takes no part, or nothing
  FoundIdentity identity;        // the file the walk found, which every reading checks
  std::uint64_t tokens = 0;      // scanned tokens (usable files)
  std::uint64_t lines = 0;       // line feeds, plus one for an unterminated last line
  // Usable files: the hashes of its winnowed grams that no starter file
  // holds, sorted, each once (fingerprints.h); handed to the index.
  std::vector<std::uint64_t> prints;

  [[nodiscard]] bool usable() const noexcept { return !skip.has_value(); }
};

// The number of lines of `text`: its line feeds, plus one when the text does
// not end with one (0 for an empty text).
[[nodiscard]] std::uint64_t count_lines(std::string_view text) noexcept;

// Reads the found file `file` for the comparison: the text, or why it is
// skipped (it is not the file the walk found any more, the studio's reader
// refuses, or the text is blank).
[[nodiscard]] std::expected<std::string, Skip> read_comparable_source(const FoundFile& file);

// Reads, scans and fingerprints each file on the budget's threads, in the
// files' order. A scanner failure on a readable source (which the source
// limit rules out) is an error naming the file.
[[nodiscard]] std::expected<std::vector<SourceRecord>, std::string> read_and_fingerprint(
    const std::vector<FoundFile>& files, const std::unordered_set<std::uint64_t>& starter_grams,
    const ThreadBudget& budget, Progress& progress);

}  // namespace tessil::cli
