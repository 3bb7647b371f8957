/*
 * Checks how a notebook's JSON becomes one Python text with a table leading back to its cells. A
 * single sample goes through notebook_source, and the cells of that result feed cell_line, so the
 * text, the table and the lookup must agree on line numbers. The other tests put single lines to
 * is_ipython_line and compare the kind and wording of each refusal.
 */
#include "cli/intake/notebook.h"

#include <gtest/gtest.h>

namespace tessil::cli {
namespace {

// Sources come both as a list of strings and as one string. The pip cell ends without a line break
// and one code cell is empty, yet each must still fill whole lines in the joined text.
constexpr std::string_view kNotebook = R"({
  "nbformat": 4, "nbformat_minor": 5, "metadata": {},
  "cells": [
    {"cell_type": "markdown", "metadata": {}, "source": ["# Task 1\n", "Sum the list."]},
    {"cell_type": "code", "metadata": {}, "outputs": [], "source": ["%matplotlib inline\n", "import math\n", "!pip install numpy"]},
    {"cell_type": "code", "metadata": {}, "outputs": [{"output_type": "stream", "text": ["42\n"]}],
     "source": "def total(xs):\n    files = !ls\n    return sum(xs)\n"},
    {"cell_type": "code", "metadata": {}, "source": ["%%bash\n", "echo hi\n"]},
    {"cell_type": "code", "metadata": {}, "source": []},
    {"cell_type": "code", "metadata": {}, "source": ["total?\n", "print(total([1, 2]))  # why?"]}
  ]
})";

TEST(Notebook, JoinsCodeCellsWithIPythonLeftOutAndEveryLineInPlace) {
  const auto source = notebook_source(kNotebook);
  ASSERT_TRUE(source.has_value()) << source.error().message();
  EXPECT_EQ(source->text,
            "\nimport math\n\n"
            "def total(xs):\n\n    return sum(xs)\n"
            "\n\n"
            "\n"
            "\nprint(total([1, 2]))  # why?\n");
  // Cells are numbered from 1 with the markdown cell counted, so the first code cell is 2. Each
  // first_line is the one before plus its lines: 1 + 3 = 4, 4 + 3 = 7, 7 + 2 = 9, 9 + 1 = 10.
  EXPECT_EQ(source->cells, (std::vector<NotebookCell>{{.number = 2, .first_line = 1, .lines = 3},
                                                      {.number = 3, .first_line = 4, .lines = 3},
                                                      {.number = 4, .first_line = 7, .lines = 2},
                                                      {.number = 5, .first_line = 9, .lines = 1},
                                                      {.number = 6, .first_line = 10, .lines = 2}}));
  EXPECT_EQ(cell_line(source->cells, 5), (CellLine{.cell = 3, .line = 2}));
  EXPECT_EQ(cell_line(source->cells, 11), (CellLine{.cell = 6, .line = 2}));
  // The text has 11 lines counted from 1, so 12 and 0 lie in no cell.
  EXPECT_EQ(cell_line(source->cells, 12), CellLine{});
  EXPECT_EQ(cell_line(source->cells, 0), CellLine{});
}

TEST(Notebook, TellsIPythonLinesFromPython) {
  for (const std::string_view line : {"%time f()", "  !ls -l", "x = !ls", "t = %timeit -o f()", "len?", "?len"}) {
    EXPECT_TRUE(is_ipython_line(line)) << line;
  }
  // The same characters as operators, inside a string or in a comment must not cost a line of real
  // Python.
  for (const std::string_view line : {"x = 1 % 2", "x != y", "x == !y", "print('?')", "# why?", "a ? b"}) {
    EXPECT_FALSE(is_ipython_line(line)) << line;
  }
}

TEST(Notebook, SaysWhyANotebookIsRefused) {
  struct Row {
    std::string_view json;
    NotebookError::Kind kind;
    std::string_view message;
  };
  const Row rows[] = {
      {"{\"cells\": [", NotebookError::Kind::NotJson, "a notebook that is not valid JSON"},
      {"[1, 2]", NotebookError::Kind::NotNotebook, "JSON, but not a notebook (no list of cells)"},
      {R"({"nbformat": 3, "cells": []})", NotebookError::Kind::NotVersion4, "not a notebook of format 4 (nbformat 3)"},
      {R"({"cells": []})", NotebookError::Kind::NotVersion4, "not a notebook of format 4 (no nbformat)"},
      {R"({"nbformat": 4, "cells": [{"source": "x"}]})", NotebookError::Kind::BadCell,
       "a notebook whose cell 1 has no type"},
      {R"({"nbformat": 4, "cells": [{"cell_type": "code", "source": [1]}]})", NotebookError::Kind::BadCell,
       "a notebook whose cell 1 has a source that is not text"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.json);
    const auto source = notebook_source(row.json);
    // Stops the test here, because error() may not be called on a result that holds a value.
    ASSERT_FALSE(source.has_value());
    EXPECT_EQ(source.error().kind, row.kind);
    EXPECT_EQ(source.error().message(), row.message);
  }
}

}  // namespace
}  // namespace tessil::cli
