// check_invariant: the one check for a broken invariant, on in every build
// (NDEBUG or not), for places where going on would corrupt state or write a
// broken document. It is not for input: bad input is an error value.
//
// When `holds` is false it writes one line naming the invariant and where it
// was checked to standard error and aborts:
//   tessil: invariant broken: an object member needs a key (json_writer.cpp:126)
//
//   check_invariant(!levels_.empty(), "end without a matching begin");
#pragma once

#include <source_location>
#include <string_view>

namespace tessil {

// Writes the line above and aborts; never returns.
[[noreturn]] void invariant_broken(std::string_view invariant,
                                   std::source_location where = std::source_location::current()) noexcept;

inline void check_invariant(bool holds, std::string_view invariant,
                            std::source_location where = std::source_location::current()) noexcept {
  if (!holds) [[unlikely]]
    invariant_broken(invariant, where);
}

}  // namespace tessil
