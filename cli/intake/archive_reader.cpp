#include "cli/intake/archive_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>

#include "cli/intake/member_name.h"

namespace tessil::cli {
namespace {

struct ArchiveFree {
  void operator()(archive* handle) const noexcept { archive_read_free(handle); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveFree>;

constexpr std::size_t kBlockBytes = 64 * 1024;

std::string mib(std::uint64_t bytes) {
  return bytes >= (1U << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

std::string error_text(archive* handle) {
  const char* text = archive_error_string(handle);
  return text != nullptr ? std::string(text) : std::string("unknown error");
}

ArchiveHandle new_reader() {
  ArchiveHandle handle(archive_read_new());
  if (!handle) return nullptr;
  archive_read_support_format_zip(handle.get());
  archive_read_support_format_tar(handle.get());
  archive_read_support_filter_gzip(handle.get());
  archive_read_support_filter_xz(handle.get());
  return handle;
}

// The archive this one sits in, for telling a nested copy of it.
struct Ancestor {
  const Ancestor* parent = nullptr;
  std::span<const char> bytes;  // empty for the file read from a descriptor
  int fd = -1;
  std::uint64_t size = 0;
};

bool same_bytes(const Ancestor& ancestor, std::span<const char> bytes) {
  if (ancestor.size != bytes.size()) return false;
  if (ancestor.fd < 0) return std::equal(bytes.begin(), bytes.end(), ancestor.bytes.begin());
  std::array<char, kBlockBytes> block{};
  for (std::uint64_t at = 0; at < ancestor.size;) {
    const auto got = ::pread(ancestor.fd, block.data(), block.size(), static_cast<off_t>(at));
    if (got <= 0) return false;
    const auto n = static_cast<std::size_t>(got);
    if (!std::equal(block.begin(),
                    block.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(n, ancestor.size - at)),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at))) {
      return false;
    }
    at += n;
  }
  return true;
}

bool inside_itself(const Ancestor* ancestor, std::span<const char> bytes) {
  for (; ancestor != nullptr; ancestor = ancestor->parent) {
    if (same_bytes(*ancestor, bytes)) return true;
  }
  return false;
}

// What the whole tree has used of its bounds so far.
struct TreeBudget {
  const ArchiveBounds& bounds;
  const MemberLimit& limit;
  std::uint64_t unpacked = 0;
  std::uint64_t held = 0;
  std::uint64_t members = 0;
};

// The folders `path` names or implies, each once however many members it has.
void add_folders(const std::string& prefix, std::string_view path, bool is_folder, std::vector<std::string>& folders) {
  const std::size_t end = is_folder ? path.size() : path.rfind('/');
  if (end == std::string_view::npos) return;
  for (std::size_t slash = path.find('/'); slash < end; slash = path.find('/', slash + 1)) {
    std::string folder = prefix + std::string(path.substr(0, slash));
    if (folders.empty() || folders.back() != folder) folders.push_back(std::move(folder));
  }
  std::string folder = prefix + std::string(path.substr(0, end));
  if (folders.empty() || folders.back() != folder) folders.push_back(std::move(folder));
}

enum class DataRead : std::uint8_t { Whole, TooLarge, Failed };

// The entry's data, at most `limit` bytes of it (one more proves it larger).
DataRead read_data(archive* handle, std::uint64_t limit, std::string& data) {
  std::array<char, kBlockBytes> block{};
  while (true) {
    const la_ssize_t got = archive_read_data(handle, block.data(), block.size());
    if (got < 0) return DataRead::Failed;
    if (got == 0) return DataRead::Whole;
    if (data.size() + static_cast<std::size_t>(got) > limit) return DataRead::TooLarge;
    data.append(block.data(), static_cast<std::size_t>(got));
  }
}

std::expected<void, ArchiveFailure> read_tree(archive* handle, std::uint64_t packed, const Ancestor& self, int depth,
                                              const std::string& prefix, TreeBudget& budget, ArchiveListing& listing);

// Checks the tree's caps after this archive unpacked `unpacked` bytes;
// `prefix` names the archive inside the tree whose ratio is checked.
std::optional<ArchiveFailure> over_bounds(const TreeBudget& budget, std::uint64_t unpacked, std::uint64_t packed,
                                          const std::string& prefix) {
  const ArchiveBounds& bounds = budget.bounds;
  if (budget.members > bounds.members) {
    return ArchiveFailure{ArchiveFailure::Kind::Bound,
                          "holds more than " + std::to_string(bounds.members) + " members"};
  }
  if (budget.unpacked > bounds.unpacked_bytes) {
    return ArchiveFailure{ArchiveFailure::Kind::Bound, "unpacks to more than " + mib(bounds.unpacked_bytes)};
  }
  if (unpacked > bounds.ratio_floor && unpacked / std::max<std::uint64_t>(packed, 1) >= bounds.ratio) {
    const std::string which =
        prefix.empty() ? std::string() : "holds '" + prefix.substr(0, prefix.size() - 2) + "', which ";
    return ArchiveFailure{ArchiveFailure::Kind::Bound, which + "unpacks to more than " + std::to_string(bounds.ratio) +
                                                           " times its size, as an archive bomb does"};
  }
  if (budget.held > bounds.held_bytes) {
    return ArchiveFailure{ArchiveFailure::Kind::Bound, "holds more than " + mib(bounds.held_bytes) + " of sources"};
  }
  return std::nullopt;
}

// One nested archive: read whole (it counts as held while it is open), then
// walked as a tree of its own under `path` + "!/".
std::expected<void, ArchiveFailure> read_nested(archive* handle, const std::string& path, const Ancestor& parent,
                                                int depth, TreeBudget& budget, ArchiveListing& listing) {
  const auto skip = [&](MemberSkipKind kind, std::string message) {
    listing.members.push_back({.path = path, .bytes = {}, .skip = MemberSkip{kind, std::move(message)}});
  };
  if (depth > budget.bounds.depth) {
    skip(MemberSkipKind::NestedTooDeep,
         "an archive nested deeper than " + std::to_string(budget.bounds.depth) + " levels");
    return {};
  }
  std::string bytes;
  const std::uint64_t room = budget.bounds.held_bytes - std::min(budget.held, budget.bounds.held_bytes);
  switch (read_data(handle, room, bytes)) {
    case DataRead::Whole: break;
    case DataRead::TooLarge:
      return std::unexpected(ArchiveFailure{ArchiveFailure::Kind::Bound,
                                            "holds more than " + mib(budget.bounds.held_bytes) + " of sources"});
    case DataRead::Failed: skip(MemberSkipKind::Unreadable, "cannot be read: " + error_text(handle)); return {};
  }
  if (inside_itself(&parent, bytes)) {
    skip(MemberSkipKind::NestedLoop, "an archive that holds a copy of an archive it is in");
    return {};
  }
  ArchiveHandle nested = new_reader();
  if (!nested || archive_read_open_memory(nested.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    skip(MemberSkipKind::NestedUnreadable, "an archive that cannot be read: " + error_text(nested.get()));
    return {};
  }
  budget.held += bytes.size();
  const Ancestor self{.parent = &parent, .bytes = bytes, .fd = -1, .size = bytes.size()};
  ArchiveListing inner;
  auto read = read_tree(nested.get(), bytes.size(), self, depth, path + "!/", budget, inner);
  budget.held -= bytes.size();
  if (!read && read.error().kind == ArchiveFailure::Kind::Bound) return std::unexpected(read.error());
  if (!read) {
    skip(MemberSkipKind::NestedUnreadable, "an archive that cannot be read: " + read.error().message);
    return {};
  }
  listing.folders.push_back(path);
  std::move(inner.members.begin(), inner.members.end(), std::back_inserter(listing.members));
  std::move(inner.folders.begin(), inner.folders.end(), std::back_inserter(listing.folders));
  return {};
}

std::expected<void, ArchiveFailure> read_tree(archive* handle, std::uint64_t packed, const Ancestor& self, int depth,
                                              const std::string& prefix, TreeBudget& budget, ArchiveListing& listing) {
  std::set<std::string> names;
  std::uint64_t declared = 0;
  std::uint64_t counted = 0;  // of budget.unpacked, this archive's share
  bool any = false;
  while (true) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(handle, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status == ARCHIVE_FATAL || entry == nullptr) {
      return std::unexpected(ArchiveFailure{
          ArchiveFailure::Kind::Unreadable,
          (any ? "damaged after " + std::to_string(listing.members.size()) + " members: " : std::string()) +
              error_text(handle)});
    }
    any = true;
    ++budget.members;
    if (archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) > 0) {
      declared += static_cast<std::uint64_t>(archive_entry_size(entry));
    }
    // A stream of tar reports what it unpacked; a zip only what it declares.
    const std::uint64_t unpacked = std::max(declared, static_cast<std::uint64_t>(archive_filter_bytes(handle, 0)));
    budget.unpacked += unpacked - counted;
    counted = unpacked;
    if (auto failure = over_bounds(budget, unpacked, packed, prefix)) return std::unexpected(*failure);

    const char* raw = archive_entry_pathname(entry);
    auto path = member_path(raw != nullptr ? raw : "");
    const auto skip = [&](const std::string& shown, MemberSkipKind kind, std::string message) {
      listing.members.push_back({.path = shown, .bytes = {}, .skip = MemberSkip{kind, std::move(message)}});
    };
    if (!path) {
      skip(prefix + (raw != nullptr ? raw : ""), MemberSkipKind::UnsafeName,
           std::string(member_name_fault_text(path.error())));
      continue;
    }
    const auto type = archive_entry_filetype(entry);
    if (in_left_out_folder(*path)) continue;
    add_folders(prefix, *path, type == AE_IFDIR, listing.folders);
    if (type == AE_IFDIR) continue;
    const std::string shown = prefix + *path;
    const bool nested = is_archive_name(member_file_name(*path));
    const std::optional<std::uint64_t> limit = nested ? std::nullopt : budget.limit(shown);
    if (!nested && !limit) continue;  // not a file the comparison takes, as in a folder
    if (archive_entry_hardlink(entry) != nullptr || type == AE_IFLNK) {
      skip(shown, MemberSkipKind::Link, "a link inside the archive; links are not followed");
      continue;
    }
    if (type != AE_IFREG) {
      skip(shown, MemberSkipKind::Special, "a device or other special file inside the archive");
      continue;
    }
    if (!names.insert(*path).second) {
      skip(shown, MemberSkipKind::Duplicate, "a second member of the same name");
      continue;
    }
    if (nested) {
      if (auto read = read_nested(handle, shown, self, depth + 1, budget, listing); !read) return read;
      continue;
    }
    const std::uint64_t limit_bytes = limit.value_or(0);
    std::string bytes;
    switch (read_data(handle, limit_bytes, bytes)) {
      case DataRead::Whole:
        budget.held += bytes.size();
        if (auto failure = over_bounds(budget, unpacked, packed, prefix)) return std::unexpected(*failure);
        listing.members.push_back({.path = shown, .bytes = std::move(bytes), .skip = std::nullopt});
        break;
      case DataRead::TooLarge:
        skip(shown, MemberSkipKind::TooLarge, "larger than " + std::to_string(limit_bytes) + " bytes");
        break;
      case DataRead::Failed: skip(shown, MemberSkipKind::Unreadable, "cannot be read: " + error_text(handle)); break;
    }
  }
  return {};
}

std::expected<ArchiveListing, ArchiveFailure> read_opened(archive* handle, int opened, std::uint64_t packed,
                                                          const Ancestor& self, const MemberLimit& limit,
                                                          const ArchiveBounds& bounds) {
  if (opened != ARCHIVE_OK) {
    return std::unexpected(ArchiveFailure{ArchiveFailure::Kind::Unreadable, error_text(handle)});
  }
  TreeBudget budget{.bounds = bounds, .limit = limit, .unpacked = 0, .held = 0, .members = 0};
  ArchiveListing listing;
  if (auto read = read_tree(handle, packed, self, 1, "", budget, listing); !read) return std::unexpected(read.error());
  std::sort(listing.folders.begin(), listing.folders.end());
  listing.folders.erase(std::unique(listing.folders.begin(), listing.folders.end()), listing.folders.end());
  return listing;
}

ArchiveFailure no_reader() { return {ArchiveFailure::Kind::Unreadable, "no memory for an archive reader"}; }

}  // namespace

bool is_archive_name(std::string_view name) noexcept {
  std::string lowered(name.substr(name.size() > 8 ? name.size() - 8 : 0));
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  const std::string_view tail = lowered;
  for (const std::string_view suffix : {".zip", ".tar", ".tar.gz", ".tgz", ".tar.xz", ".txz"}) {
    if (tail.ends_with(suffix) && name.size() > suffix.size()) return true;
  }
  return false;
}

std::expected<ArchiveListing, ArchiveFailure> read_archive(std::span<const char> bytes, const MemberLimit& limit,
                                                           const ArchiveBounds& bounds) {
  ArchiveHandle handle = new_reader();
  if (!handle) return std::unexpected(no_reader());
  const int opened = archive_read_open_memory(handle.get(), bytes.data(), bytes.size());
  const Ancestor self{.parent = nullptr, .bytes = bytes, .fd = -1, .size = bytes.size()};
  return read_opened(handle.get(), opened, bytes.size(), self, limit, bounds);
}

std::expected<ArchiveListing, ArchiveFailure> read_archive_file(int fd, std::uint64_t size, const MemberLimit& limit,
                                                                const ArchiveBounds& bounds) {
  ArchiveHandle handle = new_reader();
  if (!handle) return std::unexpected(no_reader());
  const int opened = archive_read_open_fd(handle.get(), fd, kBlockBytes);
  const Ancestor self{.parent = nullptr, .bytes = {}, .fd = fd, .size = size};
  return read_opened(handle.get(), opened, size, self, limit, bounds);
}

}  // namespace tessil::cli
