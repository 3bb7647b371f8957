/*
 * Groups the wanted records into jobs, runs them in parallel and gathers the texts by record
 * index. Disk files and archive members both pass through text_of, which compares digests before
 * preparing anything. Failures of either kind come back as the same "changed" line, and one is
 * enough to fail the whole call.
 */
#include "cli/compare/source_rereading.h"

#include <algorithm>

#include "cli/intake/archive_reader.h"
#include "engine/regular_file.h"

namespace tessil::cli {
namespace {

std::string changed(const SourceRecord& record) {
  return "'" + record.path + "' changed while it was compared; run the comparison again";
}

// The record's text from `bytes`, when they are the bytes first read.
std::expected<std::string, std::string> text_of(const SourceRecord& record, std::string_view bytes,
                                                std::string_view fallback_encoding) {
  // A record without a digest compares unequal, so it is refused too. The digest covers the raw
  // bytes only: the caller must pass the fallback encoding of the first reading, or the same bytes
  // could decode to another text.
  if (sha256(bytes) != record.sha256) return std::unexpected(changed(record));
  auto prepared = prepare_source(bytes, record.path, fallback_encoding);
  if (!prepared) return std::unexpected(changed(record));
  return std::move(prepared->text);
}

// The wanted members of one archive, read in one pass over it.
std::vector<std::expected<std::string, std::string>> reread_archive(const std::vector<SourceRecord>& records,
                                                                    const std::vector<std::uint32_t>& ids,
                                                                    std::string_view fallback_encoding) {
  // `ids` must not be empty and must all belong to one archive, as the first one's path and
  // identity stand for the rest.
  const std::string& archive = records[ids.front()].archive;
  std::map<std::string, std::size_t, std::less<>> wanted;  // member path -> index in ids
  for (std::size_t i = 0; i < ids.size(); ++i) wanted.emplace(records[ids[i]].member, i);
  std::vector<std::expected<std::string, std::string>> texts(ids.size());
  // Each slot starts as a failure because a default one would be an empty text counted as success.
  // The early returns below, and members that are absent or skipped this time, thus report a
  // change without further handling.
  for (std::size_t i = 0; i < ids.size(); ++i) texts[i] = std::unexpected(changed(records[ids[i]]));
  auto file = open_found_file(archive, records[ids.front()].identity);
  if (!file) return texts;
  const MemberLimit limit = [&](std::string_view path) -> std::optional<std::uint64_t> {
    if (!wanted.contains(path)) return std::nullopt;
    return byte_limit_for(path);
  };
  auto listing = read_archive_file(file->fd.get(), file->size, limit);
  if (!listing) return texts;
  for (const ArchiveMember& member : listing->members) {
    const auto it = wanted.find(member.path);
    if (it == wanted.end() || member.skip) continue;
    texts[it->second] = text_of(records[ids[it->second]], member.bytes, fallback_encoding);
  }
  return texts;
}

}  // namespace

std::expected<std::string, std::string> reread_source(const SourceRecord& record, std::string_view fallback_encoding) {
  const FoundFile file{
      .path = record.path, .submission = record.submission, .skip = std::nullopt, .identity = record.identity};
  auto bytes = read_found_bytes(file);
  if (!bytes) return std::unexpected(changed(record));
  return text_of(record, *bytes, fallback_encoding);
}

std::expected<std::map<std::uint32_t, std::string>, std::string> reread_sources(
    const std::vector<SourceRecord>& records, const std::set<std::uint32_t>& wanted, std::string_view fallback_encoding,
    const ThreadBudget& budget) {
  // One job per file on disk, one per archive holding wanted members.
  std::map<std::string, std::vector<std::uint32_t>> by_archive;
  std::vector<std::vector<std::uint32_t>> jobs;
  for (const std::uint32_t id : wanted) {
    if (records[id].archive.empty()) {
      jobs.push_back({id});
    } else {
      by_archive[records[id].archive].push_back(id);
    }
  }
  // With 2 on disk and 5 and 7 in one archive, the jobs are {2} and {5, 7}, and texts[1][1]
  // belongs to record 7.
  for (auto& [archive, ids] : by_archive) jobs.push_back(std::move(ids));
  // Sized before the threads start, so each job writes its own element and needs no lock.
  std::vector<std::vector<std::expected<std::string, std::string>>> texts(jobs.size());
  parallel_for(budget.threads_for(jobs.size(), 32), jobs.size(), [&](std::size_t, std::size_t j) {
    const std::vector<std::uint32_t>& ids = jobs[j];
    const SourceRecord& first = records[ids.front()];
    if (!first.archive.empty()) {
      texts[j] = reread_archive(records, ids, fallback_encoding);
      return;
    }
    texts[j].push_back(reread_source(first, fallback_encoding));
  });
  std::map<std::uint32_t, std::string> sources;
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    for (std::size_t i = 0; i < jobs[j].size(); ++i) {
      // Results are examined in job order, so with several failures the file named does not depend
      // on which thread finished first.
      if (!texts[j][i]) return std::unexpected(texts[j][i].error());
      sources.emplace(jobs[j][i], *std::move(texts[j][i]));
    }
  }
  return sources;
}

}  // namespace tessil::cli
