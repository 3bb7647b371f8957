// The texts of the files a report shows, read a second time (the first
// reading kept only their encodings) and checked against the digest of the
// first: a file changed meanwhile is an error, never shown as what was
// scored. Archive members are read again from their archive, each archive
// once.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cli/compare/parallel_for.h"
#include "cli/compare/source_intake.h"

namespace tessil::cli {

// The prepared text of a file on disk (no archive member), or one line
// naming it as changed.
[[nodiscard]] std::expected<std::string, std::string> reread_source(const SourceRecord& record,
                                                                    std::string_view fallback_encoding);

// Record index -> prepared text, for each of `wanted`; or one line naming a
// file that changed while it was compared.
[[nodiscard]] std::expected<std::map<std::uint32_t, std::string>, std::string> reread_sources(
    const std::vector<SourceRecord>& records, const std::set<std::uint32_t>& wanted, std::string_view fallback_encoding,
    const ThreadBudget& budget);

}  // namespace tessil::cli
