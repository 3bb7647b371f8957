#include "cli/source_file.h"

#include <new>

#include "engine/bounded_reader.h"

namespace tessil::cli {
namespace {

SourceFileError failure(SourceFileError::Reason reason) { return {reason, {}, {}}; }

SourceFileError from_read_error(const BoundedReadError& error) {
  switch (error.reason) {
    case BoundedReadError::Reason::Io: return {SourceFileError::Reason::Unreadable, error.io, {}};
    case BoundedReadError::Reason::TooLarge:
    // A count past 2^64 is too large all the more.
    case BoundedReadError::Reason::LengthOverflow: return failure(SourceFileError::Reason::TooLarge);
    case BoundedReadError::Reason::Allocation: return failure(SourceFileError::Reason::OutOfMemory);
  }
  return failure(SourceFileError::Reason::Unreadable);
}

}  // namespace

std::expected<std::string, SourceFileError> read_source_file(const std::filesystem::path& path) {
  const auto bytes = read_file_bounded(path, deployment::kMaxSourceBytes);
  if (!bytes) return std::unexpected(from_read_error(bytes.error()));
  std::string text;
  try {
    text.assign(bytes->begin(), bytes->end());
  } catch (const std::bad_alloc&) {
    return std::unexpected(failure(SourceFileError::Reason::OutOfMemory));
  }
  if (const std::optional<Utf8Error> fault = check_utf8(text)) {
    return std::unexpected(SourceFileError{SourceFileError::Reason::NotUtf8, {}, *fault});
  }
  return text;
}

std::string describe(const SourceFileError& error, const std::filesystem::path& path) {
  const std::string name = "'" + path.string() + "'";
  switch (error.reason) {
    case SourceFileError::Reason::Unreadable: return "cannot read " + name + ": " + std::string(error.io.describe());
    case SourceFileError::Reason::TooLarge:
      return name + " is larger than " + std::to_string(deployment::kMaxSourceBytes) + " bytes";
    case SourceFileError::Reason::OutOfMemory: return "out of memory while reading " + name;
    case SourceFileError::Reason::NotUtf8: {
      const bool truncated = error.utf8.kind == Utf8Error::Kind::Truncated;
      return name + " is not UTF-8: " + (truncated ? "it ends inside a character" : "invalid byte sequence") +
             " at byte " + std::to_string(error.utf8.valid_prefix);
    }
  }
  return name + " cannot be used";
}

}  // namespace tessil::cli
