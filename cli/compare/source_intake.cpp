#include "cli/compare/source_intake.h"

#include <algorithm>

#include "app/commands/source_checks.h"
#include "cli/compare/fingerprints.h"
#include "cli/compare/parallel_for.h"
#include "engine/bounded_reader.h"
#include "engine/regular_file.h"

namespace tessil::cli {
namespace {

Skip skip_for(const OpenRegularError& error) {
  switch (error.reason) {
    case OpenRegularError::Reason::Replaced:
      return {SkipCode::Unreadable, "replaced by another file after the folder was walked"};
    case OpenRegularError::Reason::NotRegular: return {SkipCode::Unreadable, "not a regular file"};
    case OpenRegularError::Reason::Metadata:
    case OpenRegularError::Reason::Open: return {SkipCode::Unreadable, "cannot be read"};
  }
  return {SkipCode::Unreadable, "cannot be read"};
}

// A thread pays off over some 64 files.
constexpr std::size_t kFilesPerThread = 64;

Skip blank_skip() { return {SkipCode::Blank, "blank: no code, only white space, comments, docstrings or pass"}; }

Skip too_large(std::uint64_t limit) { return {SkipCode::TooLarge, "larger than " + std::to_string(limit) + " bytes"}; }

// The bytes of the found file, and the size it reported when it was opened.
struct FoundBytes {
  std::uint64_t reported = 0;
  std::expected<std::string, Skip> bytes = std::unexpected(Skip{});
};

// By the studio's rules bar the text check: the file the walk found, never
// more than its limit and one byte read, and as many bytes as it reports
// (/proc and /sys files report 0 or 4096 whatever they produce).
FoundBytes read_found(const FoundFile& found) {
  if (!found.archive.empty()) return {.reported = found.contents.size(), .bytes = found.contents};
  const std::uint64_t limit = byte_limit_for(found.path);
  const auto file = open_found_file(found.path, found.identity);
  if (!file) return {.reported = 0, .bytes = std::unexpected(skip_for(file.error()))};
  if (file->size > limit) return {.reported = file->size, .bytes = std::unexpected(too_large(limit))};
  auto bytes = read_descriptor_bounded(file->fd.get(), limit);
  if (!bytes) {
    switch (bytes.error().reason) {
      case BoundedReadError::Reason::LengthOverflow:
      case BoundedReadError::Reason::TooLarge:
        return {.reported = file->size, .bytes = std::unexpected(too_large(limit))};
      case BoundedReadError::Reason::Io:
      case BoundedReadError::Reason::Allocation:
        return {.reported = file->size, .bytes = std::unexpected(Skip{SkipCode::Unreadable, "cannot be read"})};
    }
  }
  if (bytes->size() != file->size) {
    return {.reported = file->size, .bytes = std::unexpected(Skip{SkipCode::Unreadable, "not a regular file"})};
  }
  return {.reported = file->size, .bytes = std::string(bytes->begin(), bytes->end())};
}

}  // namespace

std::uint64_t count_lines(std::string_view text) noexcept {
  const auto feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

std::expected<std::string, Skip> read_found_bytes(const FoundFile& file) { return read_found(file).bytes; }

std::expected<PreparedSource, Skip> read_comparable_source(const FoundFile& file, std::string_view fallback_encoding) {
  auto bytes = read_found_bytes(file);
  if (!bytes) return std::unexpected(bytes.error());
  auto prepared = prepare_source(*bytes, file.path, fallback_encoding);
  if (!prepared) return std::unexpected(prepared.error());
  if (app::has_no_code(prepared->text)) return std::unexpected(blank_skip());
  return prepared;
}

std::expected<std::vector<SourceRecord>, std::string> read_and_fingerprint(
    const std::vector<FoundFile>& files, std::string_view fallback_encoding,
    const std::unordered_set<std::uint64_t>& starter_grams, const ThreadBudget& budget, Progress& progress) {
  std::vector<SourceRecord> records(files.size());
  std::vector<std::optional<std::string>> failures(files.size());
  progress.begin("reading", files.size());
  const std::size_t threads = budget.threads_for(files.size(), kFilesPerThread);
  parallel_for(threads, files.size(), [&](std::size_t, std::size_t i) {
    const FoundFile& file = files[i];
    SourceRecord& record = records[i];
    record.path = file.path;
    record.submission = file.submission;
    record.skip = file.skip;
    record.identity = file.identity;
    record.archive = file.archive;
    record.member = file.member;
    if (!record.skip) {
      auto read = read_found(file);
      if (!read.bytes) {
        record.skip = read.bytes.error();
        record.bytes = read.reported;
      } else {
        // The digest and size of the bytes as found, whatever they turn out to be.
        const std::string& bytes = *read.bytes;
        record.bytes = bytes.size();
        record.sha256 = sha256(bytes);
        auto prepared = prepare_source(bytes, file.path, fallback_encoding);
        if (!prepared) {
          record.skip = prepared.error();
        } else {
          const std::string& text = prepared->text;
          record.lines = count_lines(text);
          record.decoded_from = std::move(prepared->decoded_from);
          record.cells = std::move(prepared->cells);
          // No code (white space, comments, docstrings, pass): blank, as
          // analyze has it.
          auto tokens = lexer::scan(text);
          if (app::is_blank(text) || (tokens && app::is_code_free(*tokens))) {
            record.skip = blank_skip();
          } else if (tokens) {
            record.tokens = tokens->size();
            record.prints = index_hashes(key_tokens(*tokens), starter_grams);
          } else {
            failures[i] = "cannot scan '" + record.path + "'";
          }
        }
      }
    }
    progress.advance();
  });
  for (const auto& failure : failures) {
    if (failure) return std::unexpected(*failure);
  }
  return records;
}

}  // namespace tessil::cli
