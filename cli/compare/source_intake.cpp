#include "cli/compare/source_intake.h"

#include <algorithm>

#include "app/commands/source_checks.h"
#include "app/commands/source_file.h"
#include "cli/compare/fingerprints.h"
#include "cli/compare/parallel_for.h"
#include "engine/deployment.h"
#include "engine/regular_file.h"
#include "engine/utf8.h"

namespace tessil::cli {
namespace {

Skip skip_for(const app::StudioError& error) {
  using app::StudioFailure;
  switch (error.failure()) {
    case StudioFailure::ImportTooLarge:
      return {SkipCode::TooLarge, "larger than " + std::to_string(deployment::kMaxSourceBytes) + " bytes"};
    case StudioFailure::SourceEncoding: return {SkipCode::NotUtf8, "not UTF-8 text"};
    case StudioFailure::ImportType: return {SkipCode::Unreadable, "not a regular file"};
    case StudioFailure::ImportPath:
    case StudioFailure::ImportIo: break;
    // Not failures of reading a file: named so that a failure added later is placed here.
    case StudioFailure::Internal:
    case StudioFailure::Busy:
    case StudioFailure::StaleAnalysis:
    case StudioFailure::EngineContract:
    case StudioFailure::EngineRepresentation:
    case StudioFailure::EngineExecution:
    case StudioFailure::EmptySourceA:
    case StudioFailure::EmptySourceB:
    case StudioFailure::SourceATooLarge:
    case StudioFailure::SourceBTooLarge:
    case StudioFailure::ExportPath:
    case StudioFailure::ExportExists:
    case StudioFailure::ExportCreate:
    case StudioFailure::ExportIncomplete:
    case StudioFailure::DiagnosticFailure:
    case StudioFailure::ResourcePath:
    case StudioFailure::ResourceMissing:
    case StudioFailure::ResourceSize:
    case StudioFailure::DeploymentConfig:
    case StudioFailure::ModelInitialization: break;
  }
  return {SkipCode::Unreadable, "cannot be read"};
}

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

Skip blank_skip() { return {SkipCode::Blank, "blank: nothing but white space"}; }

// The bytes of the found file, read by the studio's rules bar the text
// check, and the size it reported when it was opened.
struct FoundBytes {
  std::uint64_t reported = 0;
  std::expected<std::string, Skip> bytes = std::unexpected(Skip{});
};

FoundBytes read_found_bytes(const FoundFile& found) {
  const auto file = open_found_file(found.path, found.identity);
  if (!file) return {.reported = 0, .bytes = std::unexpected(skip_for(file.error()))};
  auto bytes = app::read_source_bytes(*file);
  if (!bytes) return {.reported = file->size, .bytes = std::unexpected(skip_for(bytes.error()))};
  return {.reported = file->size, .bytes = *std::move(bytes)};
}

}  // namespace

std::uint64_t count_lines(std::string_view text) noexcept {
  const auto feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

std::expected<std::string, Skip> read_comparable_source(const FoundFile& file) {
  auto read = read_found_bytes(file);
  if (!read.bytes) return std::unexpected(read.bytes.error());
  if (check_utf8(*read.bytes))
    return std::unexpected(skip_for(app::StudioError::of(app::StudioFailure::SourceEncoding)));
  if (app::is_blank(*read.bytes)) return std::unexpected(blank_skip());
  return *std::move(read.bytes);
}

std::expected<std::vector<SourceRecord>, std::string> read_and_fingerprint(
    const std::vector<FoundFile>& files, const std::unordered_set<std::uint64_t>& starter_grams,
    const ThreadBudget& budget, Progress& progress) {
  std::vector<SourceRecord> records(files.size());
  std::vector<std::optional<std::string>> failures(files.size());
  progress.begin("reading", files.size());
  const std::size_t threads = budget.threads_for(files.size(), kFilesPerThread);
  parallel_for(threads, files.size(), [&](std::size_t, std::size_t i) {
    SourceRecord& record = records[i];
    record.path = files[i].path;
    record.submission = files[i].submission;
    record.skip = files[i].skip;
    record.identity = files[i].identity;
    if (!record.skip) {
      auto read = read_found_bytes(files[i]);
      if (!read.bytes) {
        record.skip = read.bytes.error();
        record.bytes = read.reported;
      } else if (const std::string& text = *read.bytes; check_utf8(text)) {
        // Read whole but not text: its digest still identifies it.
        record.skip = skip_for(app::StudioError::of(app::StudioFailure::SourceEncoding));
        record.bytes = text.size();
        record.sha256 = sha256(text);
      } else {
        record.bytes = text.size();
        record.sha256 = sha256(text);
        record.lines = count_lines(text);
        if (app::is_blank(text)) {
          record.skip = blank_skip();
        } else if (auto tokens = lexer::scan(text)) {
          record.tokens = tokens->size();
          record.prints = index_hashes(key_tokens(*tokens), starter_grams);
        } else {
          failures[i] = "cannot scan '" + record.path + "'";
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
