/*
 * Cuts a token stream with Python-style definitions into units of limited length. code_units finds
 * where logical lines start and how far they are indented, then group_block gathers the lines at
 * the outermost indentation into definitions and runs of statements. A class with methods goes
 * through group_block a second time for its body, and append_pieces stores the results, splitting
 * those that are too long. Units hold token indexes with an inclusive end, while a Block's `stop`
 * is exclusive, hence the conversions by one.
 */
#include "cli/compare/code_units.h"

#include <algorithm>
#include <optional>

namespace tessil::cli {
namespace {

// A logical line by the index of its first token; `indent` counts bytes, so a tab weighs as much
// as one space.
struct LineStart {
  std::uint32_t token = 0;
  std::uint32_t indent = 0;
};

// Only a token that is exactly one bracket changes the depth; a bracket within a longer token does
// not.
bool opens(std::string_view text) noexcept { return text == "(" || text == "[" || text == "{"; }
bool closes(std::string_view text) noexcept { return text == ")" || text == "]" || text == "}"; }

// The gap between two tokens (white space and comments) ends a logical line
// when it holds a line feed not escaped by a backslash.
bool ends_line(std::string_view gap) noexcept {
  // An escaped line feed does not settle the matter, since a later one in the same gap may still
  // end the line. The carriage return of a CRLF pair is stepped over to find the backslash before
  // it.
  for (std::size_t at = gap.find('\n'); at != std::string_view::npos; at = gap.find('\n', at + 1)) {
    std::size_t before = at;
    if (before > 0 && gap[before - 1] == '\r') --before;
    if (before == 0 || gap[before - 1] != '\\') return true;
  }
  return false;
}

std::vector<LineStart> logical_line_starts(std::string_view text, const lexer::TokenStream& tokens) {
  std::vector<LineStart> starts;
  int depth = 0;
  for (std::uint32_t i = 0; i < tokens.size(); ++i) {
    const lexer::Token& token = tokens[i];
    const std::uint32_t gap_start = i == 0 ? 0 : tokens[i - 1].end;
    const bool first = i == 0 || ends_line(text.substr(gap_start, token.start - gap_start));
    if (first && depth == 0) {
      // The search starts one byte before the token. At offset 0 there is no such byte, so that
      // case is forced to line start 0. With a line feed at byte 5 and the token at byte 10, the
      // line starts at 6 and the indent is 4.
      const std::size_t line = text.rfind('\n', token.start == 0 ? 0 : token.start - 1);
      const std::size_t line_start = line == std::string_view::npos || token.start == 0 ? 0 : line + 1;
      starts.push_back({i, static_cast<std::uint32_t>(token.start - line_start)});
    }
    // The depth changes after the test above, so a line that begins with an opening bracket still
    // counts as a start, while a closing bracket alone on its line does not.
    if (opens(token.text)) ++depth;
    // Held at zero, because a stray closing bracket would otherwise leave the depth negative and
    // no later line would pass the test until it was balanced.
    if (closes(token.text)) depth = std::max(0, depth - 1);
  }
  return starts;
}

// A statement that opens a definition: `def`, `async def`, `class`, or a
// decorator (`@` at the start of a line).
bool is_decorator(const lexer::TokenStream& tokens, std::uint32_t token) { return tokens[token].text == "@"; }

std::optional<UnitKind> definition_at(const lexer::TokenStream& tokens, std::uint32_t token) {
  const std::string_view word = tokens[token].text;
  if (word == "class") return UnitKind::Class;
  if (word == "def") return UnitKind::Function;
  // `async` alone is not enough: `async with` and `async for` remain ordinary statements.
  if (word == "async" && token + 1 < tokens.size() && tokens[token + 1].text == "def") return UnitKind::Function;
  return std::nullopt;
}

std::string name_after(const lexer::TokenStream& tokens, std::uint32_t token) {
  std::uint32_t at = token + 1;
  if (tokens[token].text == "async") ++at;  // past `def`
  // The name is empty when the tokens end after the keyword or something other than an identifier
  // follows.
  return at < tokens.size() && tokens[at].token_class == lexer::TokenClass::Identifier ? std::string(tokens[at].text)
                                                                                       : std::string();
}

// A run of statements at one indentation: [first, end) of `starts`, ending
// before token `stop`.
struct Block {
  std::size_t first = 0;
  std::size_t end = 0;
  std::uint32_t stop = 0;
};

bool opens_definition(const lexer::TokenStream& tokens, std::uint32_t token) {
  return is_decorator(tokens, token) || definition_at(tokens, token).has_value();
}

// The statements of `block` at `indent` (with what is nested in them)
// grouped: each definition with its decorators alone, the statements
// between definitions together. Calls `emit(kind, name, first_token,
// last_token, header_line, stop_token)` in order, `header_line` the index in
// `starts` of a definition's def or class line.
template <typename Emit>
void group_block(const lexer::TokenStream& tokens, const std::vector<LineStart>& starts, const Block& block,
                 std::uint32_t indent, Emit&& emit) {
  std::vector<std::size_t> own;
  for (std::size_t k = block.first; k < block.end; ++k) {
    // Deeper lines are left out of `own`, which makes them part of the statement before them.
    if (starts[k].indent <= indent) own.push_back(k);
  }
  const auto token_of = [&](std::size_t i) { return starts[own[i]].token; };
  // One less than this is the inclusive last token. With statements at tokens 0, 12 and 30 and
  // `stop` 45, the ranges are 0-11, 12-29 and 30-44.
  const auto token_after = [&](std::size_t i) { return i + 1 < own.size() ? token_of(i + 1) : block.stop; };
  for (std::size_t i = 0; i < own.size();) {
    std::size_t line = i;
    while (line < own.size() && is_decorator(tokens, token_of(line))) ++line;
    // The unit begins at the first decorator, but its kind, name and header line come from the
    // definition line after the decorators.
    if (line < own.size() && definition_at(tokens, token_of(line))) {
      const std::uint32_t token = token_of(line);
      emit(*definition_at(tokens, token), name_after(tokens, token), token_of(i), token_after(line) - 1, own[line],
           token_after(line));
      i = line + 1;
      continue;
    }
    // Also reached by decorators with no definition after them, which are then emitted as
    // statements. At least line `i` is consumed, so the loop advances.
    std::size_t last = i;
    while (last + 1 < own.size() && !opens_definition(tokens, token_of(last + 1))) ++last;
    emit(UnitKind::Statements, std::string(), token_of(i), token_after(last) - 1, own[i], token_after(last));
    i = last + 1;
  }
}

void append_pieces(CodeUnit unit, std::vector<CodeUnit>& units) {
  // Needs last_token not below first_token, as the unsigned difference would wrap. The callers
  // keep to this because line starts have rising token indexes.
  const std::uint32_t length = unit.last_token - unit.first_token + 1;
  if (length <= kUnitTokens) {
    units.push_back(std::move(unit));
    return;
  }
  const std::uint32_t first = unit.first_token;
  std::uint32_t piece = 1;
  for (std::uint32_t offset = 0;; offset += kUnitStride) {
    // The last piece is pulled back to end with the unit. For 2000 tokens the starts are 0, 512
    // and 976, the last covering 976-1999. The subtraction cannot wrap, since shorter units
    // returned above.
    const std::uint32_t start = std::min(offset, length - kUnitTokens);
    CodeUnit part = unit;
    part.first_token = first + start;
    part.last_token = first + start + kUnitTokens - 1;
    // Numbering starts at 1 because 0 marks a unit that was not cut.
    part.piece = piece++;
    units.push_back(std::move(part));
    if (start + kUnitTokens >= length) break;
  }
}

}  // namespace

std::string_view unit_kind_name(UnitKind kind) noexcept {
  switch (kind) {
    case UnitKind::Function: return "function";
    case UnitKind::Class: return "class";
    case UnitKind::Method: return "method";
    case UnitKind::Statements: return "statements";
  }
  return "statements";
}

std::vector<CodeUnit> code_units(std::string_view text, const lexer::TokenStream& tokens) {
  std::vector<CodeUnit> units;
  if (tokens.empty()) return units;
  const std::vector<LineStart> starts = logical_line_starts(text, tokens);
  std::uint32_t top = UINT32_MAX;
  // The smallest indent rather than zero is taken as the top level, so text that is indented
  // throughout is still divided. Token 0 is always a line start, so the minimum exists.
  for (const LineStart& start : starts) top = std::min(top, start.indent);
  const Block file{0, starts.size(), static_cast<std::uint32_t>(tokens.size())};
  group_block(
      tokens, starts, file, top,
      [&](UnitKind kind, std::string name, std::uint32_t first, std::uint32_t last, std::size_t header,
          std::uint32_t stop) {
        if (kind != UnitKind::Class) {
          append_pieces({kind, std::move(name), first, last, 0}, units);
          return;
        }
        // The class body: the statements after its header line, up to `stop`.
        std::size_t body_first = header + 1;
        std::size_t body_end = body_first;
        while (body_end < starts.size() && starts[body_end].token < stop) ++body_end;
        // Stays at the maximum for a class written on one line, which has no body lines; no method
        // is found then and the class is kept as one unit.
        std::uint32_t body_indent = UINT32_MAX;
        for (std::size_t k = body_first; k < body_end; ++k) body_indent = std::min(body_indent, starts[k].indent);
        bool has_method = false;
        for (std::size_t k = body_first; k < body_end; ++k) {
          // Only lines directly in the body count, so a `def` under an `if` does not make the
          // class one with methods. A decorator counts before it is known what it decorates;
          // should that be a nested class and no method exist, the header below simply runs to the
          // end of the class.
          if (starts[k].indent == body_indent &&
              (definition_at(tokens, starts[k].token) == UnitKind::Function || is_decorator(tokens, starts[k].token))) {
            has_method = true;
          }
        }
        if (!has_method) {
          append_pieces({UnitKind::Class, std::move(name), first, last, 0}, units);
          return;
        }
        std::vector<CodeUnit> body;
        group_block(tokens, starts, {body_first, body_end, stop}, body_indent,
                    [&](UnitKind inner, std::string inner_name, std::uint32_t inner_first, std::uint32_t inner_last,
                        std::size_t, std::uint32_t) {
                      const UnitKind shown = inner == UnitKind::Function ? UnitKind::Method : inner;
                      // A nested class keeps its kind and is not divided by method. `name` is
                      // copied here, not moved, since later statements and the header unit still
                      // need it.
                      body.push_back({shown, inner == UnitKind::Statements ? name : std::move(inner_name), inner_first,
                                      inner_last, 0});
                    });
        // The header runs to the first method; the statements before
        // it are the header's.
        std::size_t first_method = 0;
        while (first_method < body.size() && body[first_method].kind != UnitKind::Method) ++first_method;
        // If `class C:` is tokens 0-2, `x = 1` 3-5, a method 6-17 and `y = 2` 18-20, the header
        // unit is 0-5, the method 6-17, and 18-20 are statements named C.
        const std::uint32_t header_last = first_method < body.size() ? body[first_method].first_token - 1 : last;
        append_pieces({UnitKind::Class, name, first, header_last, 0}, units);
        for (std::size_t b = first_method; b < body.size(); ++b) append_pieces(std::move(body[b]), units);
      });
  return units;
}

}  // namespace tessil::cli
