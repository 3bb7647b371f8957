#include "cli/compare/source_intake.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/commands/source_checks.h"
#include "cli/compare/fingerprints.h"
#include "cli/compare/parallel_for.h"
#include "cli/source_file.h"
#include "engine/bounded_reader.h"
#include "engine/deployment.h"
#include "engine/regular_file.h"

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

// A thread pays off over some 64 files.
constexpr std::size_t kFilesPerThread = 64;

Skip blank_skip() { return {SkipCode::Blank, "blank: nothing but white space"}; }

// The bytes of a file read whole but refused as text, opened as the source
// reader opens (never blocking on a FIFO swapped in meanwhile).
std::optional<std::vector<std::uint8_t>> read_bytes(const std::string& path) {
  const auto file = open_regular_file(path);
  if (!file) return std::nullopt;
  auto bytes = read_descriptor_bounded(file->fd.get(), deployment::kMaxSourceBytes);
  if (!bytes) return std::nullopt;
  return *std::move(bytes);
}

std::uint64_t reported_size(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

}  // namespace

std::uint64_t count_lines(std::string_view text) noexcept {
  const auto feeds = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n'));
  return feeds + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

std::expected<std::string, Skip> read_comparable_source(const std::string& path) {
  auto text = read_source_operand(path);
  if (!text) return std::unexpected(skip_for(text.error().error));
  if (app::is_blank(*text)) return std::unexpected(blank_skip());
  return *std::move(text);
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
    if (!record.skip) {
      auto file = read_source_operand(record.path);
      if (!file) {
        record.skip = skip_for(file.error().error);
        record.bytes = reported_size(record.path);
        // Read whole but not text: its digest still identifies it.
        if (file.error().error.failure() == app::StudioFailure::SourceEncoding) {
          if (auto bytes = read_bytes(record.path)) record.sha256 = sha256(*bytes);
        }
      } else {
        const std::string& text = *file;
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
