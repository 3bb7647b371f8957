// What the compare tests share: small Python sources written for the tests,
// the studio started on the shipped model, and a runner of `tessil compare`
// in-process. Library `tessil_cli_testing`; no program links it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/startup/startup.h"
#include "cli/compare/compare_command.h"
#include "cli/testing/cli_run.h"
#include "engine/testing/scratch_directory.h"

namespace tessil::cli::testing {

// A short program of a few functions, the seed of the fixtures' variants.
inline const std::string kInventory = R"py(import json


def load_items(path):
    with open(path, encoding="utf-8") as handle:
        records = json.load(handle)
    items = []
    for record in records:
        if record.get("count", 0) > 0:
            items.append((record["name"], int(record["count"]), float(record["price"])))
    return items


def total_value(items):
    total = 0.0
    for name, count, price in items:
        total += count * price
    return round(total, 2)


def cheapest(items, limit=3):
    ranked = sorted(items, key=lambda item: item[2])
    return [name for name, _, _ in ranked[:limit]]


class Report:
    def __init__(self, items):
        self.items = items

    def lines(self):
        for name, count, price in self.items:
            yield f"{name:20} {count:5d} {price:8.2f}"
        yield f"total {total_value(self.items):.2f}"
)py";

// kInventory with every name changed and its functions in another order.
inline std::string renamed_reordered_inventory() {
  std::string text = kInventory;
  const std::pair<std::string, std::string> renames[] = {{"load_items", "read_stock"},
                                                         {"records", "rows"},
                                                         {"record", "row"},
                                                         {"items", "stock"},
                                                         {"total_value", "worth"},
                                                         {"cheapest", "lowest"},
                                                         {"ranked", "ordered"},
                                                         {"Report", "Summary"},
                                                         {"handle", "fh"},
                                                         {"total", "acc"},
                                                         {"price", "cost"},
                                                         {"count", "qty"}};
  for (const auto& [from, to] : renames) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  // Move the last two functions before the first.
  const std::size_t first = text.find("def read_stock");
  const std::size_t second = text.find("def worth");
  const std::size_t classes = text.find("class Summary");
  return text.substr(0, first) + text.substr(second, classes - second) + text.substr(first, second - first) +
         text.substr(classes);
}

// Unrelated small programs.
inline const std::string kTokenizer = R"py(import re

TOKEN = re.compile(r"\s*(?:(\d+)|(.))")


def tokens(text):
    for number, operator in TOKEN.findall(text):
        if number:
            yield ("number", int(number))
        elif operator.strip():
            yield ("operator", operator)


def evaluate(text):
    stack = []
    for kind, value in tokens(text):
        if kind == "number":
            stack.append(value)
        else:
            right, left = stack.pop(), stack.pop()
            stack.append({"+": left + right, "-": left - right, "*": left * right}[value])
    return stack[-1]
)py";

inline const std::string kGraph = R"py(from collections import deque


class Graph:
    def __init__(self):
        self.edges = {}

    def connect(self, a, b):
        self.edges.setdefault(a, set()).add(b)
        self.edges.setdefault(b, set()).add(a)

    def distances(self, start):
        seen = {start: 0}
        queue = deque([start])
        while queue:
            node = queue.popleft()
            for other in sorted(self.edges.get(node, ())):
                if other not in seen:
                    seen[other] = seen[node] + 1
                    queue.append(other)
        return seen
)py";

inline std::filesystem::path write_file(const tessil::testing::ScratchDirectory& dir, const std::string& name,
                                        std::string_view content) {
  std::filesystem::create_directories((dir.path() / name).parent_path());
  return dir.write(name, content);
}

// The studio on the shipped model files of the source tree.
inline std::shared_ptr<app::StudioState> shipped_studio() {
  const char* root = std::getenv("TESSIL_SOURCE_DIR");
  return app::start_up(root ? std::optional<std::filesystem::path>(root) : std::nullopt);
}

// Runs `tessil compare ARGS...` against `state`, as run() runs the others.
inline CliRun run_compare(const app::StudioState& state, const std::vector<std::string>& args) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream out;
  std::ostringstream err;
  const int status = run_compare_command(state, views, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace tessil::cli::testing
