"""The disguised-copy generator and the same-task split, on small sources of
their own (never corpus texts)."""

import ast
import collections
import random
import unittest

import coarse_keys
import disguise
import same_task

GRID = '''"""Counts the walls next to each open cell."""
import sys
from collections import Counter

LIMIT = 3


def parse(lines):
    # one cell per character
    grid = {}
    for y in range(len(lines)):
        for x, ch in enumerate(lines[y]):
            grid[(x, y)] = ch
    return grid


def neighbours(grid, pos):
    x, y = pos
    return [(x + dx, y + dy) for dx, dy in ((0, 1), (1, 0)) if (x + dx, y + dy) in grid]


def solve(grid):
    total = 0
    walls = [pos for pos in grid if grid[pos] == '#']
    for pos in walls:
        total += len(neighbours(grid, pos))
    return total if total > LIMIT else -1


if __name__ == "__main__":
    print(solve(parse(sys.stdin.read().splitlines())), Counter("ab"))
'''

# An exercise stub fixes the class and function names.
BANK = """class Account:
    def __init__(self, owner, balance=0):
        self.owner = owner
        self.balance = balance

    def deposit(self, amount):
        if amount <= 0:
            raise ValueError("amount must be positive")
        else:
            self.balance += amount
        return self.balance


def transfer(source, target, amount):
    moved = source.deposit(-amount) if amount < 0 else target.deposit(amount)
    count = 0
    while count < 2:
        moved = moved + count
        count += 1
    return moved
"""

OWN_BANK = """import math


class Account:
    def __init__(self, owner, balance=0):
        self.owner, self.balance = owner, balance

    def deposit(self, amount):
        if not amount > 0:
            raise ValueError("no")
        self.balance = self.balance + amount
        return self.balance


def transfer(source, target, amount):
    return math.floor(target.deposit(amount))
"""

TINY = "x = 1\nprint(x)\n"
DECORATED = """import functools


def tag(f):
    return functools.wraps(f)(f)


@tag
def first(values):
    return sorted(values)


class Holder:
    default = first([3, 1])


async def fetch(items, *, key=None):
    async with items as stream:
        return [i async for i in stream if key is None or key(i)]
"""

SOURCES = {"grid": GRID, "bank": BANK, "tiny": TINY, "decorated": DECORATED}
FORCED = {"bank": frozenset({"Account", "transfer"})}


def names_defined(text):
    return {n.id for n in ast.walk(ast.parse(text)) if isinstance(n, ast.Name)} | {
        n.name for n in ast.walk(ast.parse(text)) if isinstance(n, (ast.FunctionDef, ast.ClassDef))
    }


def top_level_definitions(text):
    return [n.name for n in ast.parse(text).body if isinstance(n, (ast.FunctionDef, ast.ClassDef))]


def node_kinds(text):
    return collections.Counter(type(n).__name__ for n in ast.walk(ast.parse(text)))


def code_without_layout(text):
    return ast.dump(ast.parse(text))


def copy(name, level, seed=0):
    return disguise.disguise(
        SOURCES[name], level, random.Random(seed), own=OWN_BANK, forced_names=FORCED.get(name, frozenset())
    )


class EveryLevel(unittest.TestCase):
    def test_parses_is_deterministic_and_keeps_forced_names(self):
        for name in SOURCES:
            for level in disguise.LEVELS:
                for seed in range(4):
                    with self.subTest(source=name, level=level, seed=seed):
                        text = copy(name, level, seed)
                        ast.parse(text)
                        self.assertEqual(text, copy(name, level, seed))
                        self.assertNotEqual(text, SOURCES[name])
                        for forced in FORCED.get(name, ()):
                            self.assertIn(forced, names_defined(text))

    def test_seeds_give_different_copies(self):
        for level in disguise.LEVELS:
            with self.subTest(level=level):
                self.assertGreater(len({copy("grid", level, seed) for seed in range(5)}), 1)

    def test_bad_input_is_refused(self):
        cases = [
            (GRID, "unknown", {}),
            ("def broken(:\n", disguise.LAYOUT, {}),
            (GRID, disguise.PARTIAL, {}),
            (GRID, disguise.PARTIAL, {"own": "if:\n"}),
        ]
        for source, level, options in cases:
            with self.subTest(level=level, options=options):
                with self.assertRaises(ValueError):
                    disguise.disguise(source, level, random.Random(0), **options)


class EachLevelDoesWhatItSays(unittest.TestCase):
    def test_layout_keeps_the_code_and_reworks_comments_and_spacing(self):
        for seed in range(6):
            text = copy("grid", disguise.LAYOUT, seed)
            self.assertEqual(code_without_layout(text), code_without_layout(GRID))
        texts = [copy("grid", disguise.LAYOUT, seed) for seed in range(6)]
        self.assertTrue(any("one cell per character" not in t for t in texts))
        self.assertTrue(any('"#"' in t for t in texts))  # quotes changed
        self.assertTrue(any("(x,y)" in t or "(x,  y)" in t or "x  + dx" in t for t in texts))  # spacing

    def test_rename_changes_student_names_and_keeps_the_rest(self):
        for seed in range(4):
            text = copy("grid", disguise.RENAME, seed)
            before, after = names_defined(GRID), names_defined(text)
            self.assertNotEqual(before, after)
            for kept in ("sys", "Counter", "print", "range", "enumerate", "len", "__name__"):
                self.assertIn(kept, after)
            self.assertEqual(node_kinds(text), node_kinds(GRID))
            bank = copy("bank", disguise.RENAME, seed)
            for attribute in ("self.balance", "self.owner", "def deposit", "def __init__"):
                self.assertIn(attribute, bank)

    def test_layout_and_rename_keep_every_coarse_token(self):
        fstrings = 'width = 4\nname = "x"\nprint(f"{name!r:>{width}} {name.upper()} {{name}} {width * 1e3:.1f}")\n'
        for source in (GRID, BANK, DECORATED, fstrings):
            for level in (disguise.LAYOUT, disguise.RENAME):
                for seed in range(3):
                    text = disguise.disguise(source, level, random.Random(seed))
                    self.assertEqual(coarse_keys.coarse_keys(text), coarse_keys.coarse_keys(source))
        renamed = disguise.disguise(fstrings, disguise.RENAME, random.Random(1))
        self.assertNotIn("{name", renamed.replace("{{name}}", ""))
        self.assertIn("{{name}}", renamed)
        self.assertIn(".upper()", renamed)
        self.assertIn(":.1f}", renamed)
        self.assertEqual(eval_printed(renamed), eval_printed(fstrings))

    def test_rename_leaves_keyword_names_alone(self):
        source = "def area(width, height=1):\n    return width * height\n\n\nprint(area(2, height=3))\n"
        text = disguise.disguise(source, disguise.RENAME, random.Random(3))
        self.assertIn("height=3", text)
        self.assertNotIn("area", text)
        self.assertEqual(eval_printed(source), eval_printed(text))

    def test_reorder_moves_top_level_definitions_but_not_their_dependencies(self):
        for seed in range(4):
            renamed = copy("grid", disguise.RENAME, seed)
            text = copy("grid", disguise.REORDER, seed)
            self.assertEqual(sorted(top_level_definitions(text)), sorted(top_level_definitions(renamed)))
            self.assertNotEqual(top_level_definitions(text), top_level_definitions(renamed))
        orders = {tuple(top_level_definitions(copy("tiny", disguise.REORDER, s))) for s in range(3)}
        self.assertEqual(orders, {()})
        for seed in range(6):
            text = disguise.disguise(DECORATED, disguise.REORDER, random.Random(seed))
            module = ast.parse(text)
            order = [n.name for n in module.body if isinstance(n, (ast.FunctionDef, ast.ClassDef))]
            decorator = next(n for n in module.body if isinstance(n, ast.FunctionDef) and n.decorator_list)
            self.assertLess(order.index(decorator.decorator_list[0].id), order.index(decorator.name))
            holder = next(n for n in module.body if isinstance(n, ast.ClassDef))
            self.assertGreater(order.index(holder.name), order.index(decorator.name))

    def test_reorder_changes_definition_order_when_free_to(self):
        source = "def one():\n    return 1\n\n\ndef two():\n    return 2\n"
        for seed in range(6):
            text = disguise.disguise(source, disguise.REORDER, random.Random(seed))
            self.assertEqual(len(top_level_definitions(text)), 2)
            self.assertNotEqual(node_order(text), node_order(source))

    def test_control_flow_rewrites_and_keeps_meaning(self):
        programs = {
            "range loop": "total = 0\nfor i in range(4):\n    total += i\nprint(total)\n",
            "while loop": "n = 0\nk = 1\nwhile n < 5:\n    k = k * 2\n    n += 1\nprint(k)\n",
            "comprehension": "squares = [v * v for v in range(6) if v % 2]\nprint(squares)\n",
            "append loop": "out = []\nfor w in 'abc':\n    out.append(w.upper())\nprint(out)\n",
            "branch": "x = 3\nif x > 2:\n    print('big')\nelse:\n    print('small')\n",
            "conditional": "x = 3\nprint('odd' if x % 2 else 'even')\n",
        }
        for name, source in programs.items():
            for seed in range(3):
                with self.subTest(program=name, seed=seed):
                    text = disguise.disguise(source, disguise.CONTROL_FLOW, random.Random(seed))
                    reordered = disguise.disguise(source, disguise.REORDER, random.Random(seed))
                    self.assertNotEqual(code_without_layout(text), code_without_layout(reordered))
                    self.assertEqual(eval_printed(text), eval_printed(source))

    def test_control_flow_leaves_unsafe_loops_alone(self):
        # The index is read after the loop; the loop continues; its bound changes.
        unsafe = [
            "for i in range(3):\n    pass\nprint(i)\n",
            "for i in range(3):\n    if i == 1:\n        continue\n    print(i)\n",
            "n = 3\nfor i in range(n):\n    n -= 1\n    print(i, n)\n",
        ]
        for source in unsafe:
            for seed in range(3):
                text = disguise.disguise(source, disguise.CONTROL_FLOW, random.Random(seed))
                self.assertEqual(eval_printed(text), eval_printed(source))

    def test_dead_code_adds_a_tenth_to_a_third_more_lines(self):
        for seed in range(6):
            rewritten = disguise.disguise(GRID, disguise.CONTROL_FLOW, random.Random(seed))
            text = copy("grid", disguise.DEAD_CODE, seed)
            base = statement_lines(rewritten)
            added = statement_lines(text) - base
            self.assertGreaterEqual(added, round(base * 0.10))
            self.assertLessEqual(added, round(base * 0.30))
            self.assertEqual(eval_printed(text, stdin=""), eval_printed(GRID, stdin=""))

    def test_partial_holds_halves_of_both(self):
        for seed in range(4):
            text = copy("bank", disguise.PARTIAL, seed)
            self.assertIn("import math", text)
            self.assertLess(statement_lines(text), statement_lines(BANK) + statement_lines(OWN_BANK))


def node_order(text):
    return [type(n).__name__ + getattr(n, "name", "") for n in ast.parse(text).body]


def statement_lines(text):
    return disguise.code_lines(ast.parse(text))


def eval_printed(source, stdin=""):
    import contextlib
    import io
    import sys

    out = io.StringIO()
    saved = sys.stdin
    sys.stdin = io.StringIO(stdin)
    try:
        with contextlib.redirect_stdout(out):
            exec(compile(source, "<copy>", "exec"), {"__name__": "__main__"})
    finally:
        sys.stdin = saved
    return out.getvalue()


class Split(unittest.TestCase):
    def corpus(self):
        rng = random.Random(5)
        solutions = []
        for kind, prefix, count in (("puzzle", "aoc-20{}-{:02d}", 20), ("exercise", "exercism-task{}{}", 15)):
            authors = [f"{kind[0]}{n}" for n in range(12)]
            for t in range(count):
                year = (15, 20, 23, 24, 19)[t % 5] if kind == "puzzle" else t
                task = prefix.format(year, t)
                for author in rng.sample(authors, 6):
                    solutions.append(same_task.Solution(task, kind, author, "pass\n", "p.py", "o/r"))
        return solutions

    def test_tasks_whole_and_authors_on_one_side(self):
        solutions = self.corpus()
        split = same_task.split_solutions(solutions)
        kept = [s for s in solutions if split.of(s) is not None]
        sides = collections.defaultdict(set)
        for s in kept:
            sides[s.author].add(split.of(s))
            self.assertEqual(split.of(s), split.task_split[s.task])
        self.assertTrue(all(len(v) == 1 for v in sides.values()))
        self.assertEqual(len(kept) + sum(split.dropped.values()), len(solutions))
        exercises = collections.Counter(v for t, v in split.task_split.items() if t.startswith("exercism-"))
        self.assertEqual(exercises, {"train": 9, "validation": 3, "test": 3})
        self.assertEqual(split, same_task.split_solutions(list(solutions)))

    def test_kind_comes_from_the_task_id(self):
        self.assertEqual(same_task.kind_of("aoc-2020-01"), "puzzle")
        self.assertEqual(same_task.kind_of("exercism-bob"), "exercise")
        with self.assertRaises(ValueError):
            same_task.kind_of("kata-1")


if __name__ == "__main__":
    unittest.main()
