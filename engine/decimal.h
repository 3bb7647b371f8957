// Integers in plain decimal ("0", "42", "-7"): no sign for non-negative
// values, no leading zeros, no locale. The one formatter of the documents'
// integers, the analysis identifiers and the vocabulary file.
#pragma once

#include <cstdint>
#include <string>

namespace tessil {

void append_decimal(std::string& out, std::uint64_t value);
void append_decimal(std::string& out, std::int64_t value);
[[nodiscard]] std::string decimal(std::uint64_t value);

}  // namespace tessil
