// Reading and fingerprinting every found file once: a file by the window's
// import rules (a regular file, never blocking), an archive member from the
// bytes the archive gave, each prepared as cli/compare/source_preparation.h
// says (a notebook's cells, a legacy encoding decoded) and checked not to be
// blank. Only the fingerprints are kept, never the text; the model encodes
// only the files of listed pairs.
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
#include "cli/compare/source_preparation.h"
#include "cli/compare/source_walk.h"
#include "engine/engine.h"

namespace tessil::cli {

struct SourceRecord {
  std::string path;
  std::string submission;
  std::uint64_t bytes = 0;       // as read, or the size the file reported
  std::optional<Digest> sha256;  // of the bytes read; none when not read whole
  std::optional<Skip> skip;      // why it takes no part, or nothing
  FoundIdentity identity;        // the file the walk found (an archive member's archive), which every reading checks
  std::uint64_t tokens = 0;      // scanned tokens (usable files)
  std::uint64_t lines = 0;       // line feeds, plus one for an unterminated last line
  // Usable files: the hashes of its winnowed grams that no starter file
  // holds, sorted, each once (fingerprints.h); handed to the index.
  std::vector<std::uint64_t> prints;
  std::string archive;  // an archive member: the archive file and its path inside
  std::string member;
  std::optional<std::string> decoded_from;  // the legacy encoding its text was decoded from
  std::vector<NotebookCell> cells;          // a notebook's code cells in its text

  [[nodiscard]] bool usable() const noexcept { return !skip.has_value(); }
};

// The number of lines of `text`: its line feeds, plus one when the text does
// not end with one (0 for an empty text).
[[nodiscard]] std::uint64_t count_lines(std::string_view text) noexcept;

// The found file's bytes: an archive member's as found, a file's read from
// its path under byte_limit_for its name, as the file the walk found (never
// one swapped in meanwhile); or why it cannot be read.
[[nodiscard]] std::expected<std::string, Skip> read_found_bytes(const FoundFile& file);

// Reads `file` for the comparison: its prepared text, or why it is skipped
// (it cannot be read or prepared, or the text is blank).
[[nodiscard]] std::expected<PreparedSource, Skip> read_comparable_source(const FoundFile& file,
                                                                         std::string_view fallback_encoding);

// Reads, scans and fingerprints each file on the budget's threads, in the
// files' order. A scanner failure on a readable source (which the source
// limit rules out) is an error naming the file.
[[nodiscard]] std::expected<std::vector<SourceRecord>, std::string> read_and_fingerprint(
    const std::vector<FoundFile>& files, std::string_view fallback_encoding,
    const std::unordered_set<std::uint64_t>& starter_grams, const ThreadBudget& budget, Progress& progress);

}  // namespace tessil::cli
