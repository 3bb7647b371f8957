#!/usr/bin/python3
"""The same-task corpus (independent solutions of one task by distinct authors)
and its one split into train, validation and test, shared by every pipeline
and benchmark.

The rule:
- Tasks go whole to one split. Puzzles (`aoc-YYYY-DD`) go by year, since
  the authors of one year's puzzles are mostly the same people: the years in
  PUZZLE_YEAR_SPLIT, chosen once as the assignment of whole years that keeps
  the most files in the smaller held-out split with every split non-empty.
  Exercises (`exercism-…`) share their authors across the whole track: 60 %
  of them train, 20 % validation, 20 % test by count, first in the order of
  a SHA-256 of the task id, re-ordered so that each held-out split starts with
  the tasks most written by a hash-chosen fifth of the authors, then swapped
  between splits two at a time while a swap raises the kept files of the
  poorest split (train counted at a third), then the total kept.
- An author belongs to the split where they have most files (ties: test, then
  validation, then train); their files in other splits are dropped.
Authors write many tasks, so splitting tasks by their hash alone would leave
the held-out splits nearly empty once authors are kept apart. Everything is
deterministic: SHA-256, sorted orders and integer arithmetic only.

  bench/classroom/same_task.py [--corpus DIR] --summary
"""
import argparse
import collections
import dataclasses
import gzip
import hashlib
import json
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
DEFAULT_CORPUS = ROOT.parent / "shared" / "corpus"
CORPUS_FILE = "same_task.jsonl.gz"

SPLITS = ("train", "validation", "test")
KINDS = ("puzzle", "exercise")
TASK_PREFIXES = {"aoc-": "puzzle", "exercism-": "exercise"}
# Shares of the exercises' tasks, as integer weights: 60 / 20 / 20.
SPLIT_WEIGHTS = (3, 1, 1)
PUZZLE_YEAR_SPLIT = {
    "2015": "validation",
    "2016": "train",
    "2017": "train",
    "2018": "train",
    "2019": "validation",
    "2020": "train",
    "2021": "train",
    "2023": "test",
    "2024": "validation",
    "2025": "test",
}
# Ties between an author's splits go to the held-out ones, which are smaller.
TIE_ORDER = {"test": 2, "validation": 1, "train": 0}
HASH_SALT = "tessil-same-task:1:"


@dataclasses.dataclass(frozen=True)
class Solution:
    task: str
    kind: str
    author: str
    text: str
    path: str
    repo: str


@dataclasses.dataclass(frozen=True)
class Split:
    """Where each task and author belongs, and the files the split drops."""

    task_split: dict
    author_split: dict
    dropped: collections.Counter  # (split, kind) -> files dropped there

    def of(self, solution):
        """The split of a solution, or None when its author belongs elsewhere."""
        split = self.task_split[solution.task]
        return split if self.author_split[solution.author] == split else None


def kind_of(task):
    for prefix, kind in TASK_PREFIXES.items():
        if task.startswith(prefix):
            return kind
    raise ValueError(f"task {task!r} is neither a puzzle (aoc-) nor an exercise (exercism-)")


def corpus_file(corpus=None):
    path = Path(corpus) if corpus is not None else DEFAULT_CORPUS
    if path.is_dir():
        path = path / CORPUS_FILE
    if not path.is_file():
        raise FileNotFoundError(f"same-task corpus not found: {path} (give --corpus DIR)")
    return path


def read_solutions(corpus=None):
    """Every solution of the corpus file, in file order."""
    path = corpus_file(corpus)
    with gzip.open(path, "rt", encoding="utf-8") as lines:
        for number, line in enumerate(lines, 1):
            try:
                record = json.loads(line)
                task = record["task"]
                yield Solution(task, kind_of(task), record["author"], record["text"], record["path"], record["repo"])
            except (json.JSONDecodeError, KeyError, TypeError, ValueError) as error:
                raise ValueError(f"{path}:{number}: not a same-task record: {error}") from None


def order_key(name):
    return hashlib.sha256((HASH_SALT + name).encode("utf-8")).digest()


def home_split(counts):
    """The split index where an author has most files (ties to held-out)."""
    return max(range(len(SPLITS)), key=lambda s: (counts[s], TIE_ORDER[SPLITS[s]]))


def cuts(count):
    """Ends of the train, validation and test runs of `count` items."""
    ends, acc = [], 0
    for weight in SPLIT_WEIGHTS:
        acc += weight
        ends.append(round(count * acc / sum(SPLIT_WEIGHTS)))
    return ends


def puzzle_split(task):
    year = task.split("-")[1]
    if year not in PUZZLE_YEAR_SPLIT:
        raise ValueError(f"puzzle {task!r} of a year with no split")
    return SPLITS.index(PUZZLE_YEAR_SPLIT[year])


def seeded_exercise_splits(files, tasks):
    """Held-out runs seeded from hash-chosen groups of authors."""
    authors = sorted({a for t in tasks for a in files[t]}, key=order_key)
    author_ends = cuts(len(authors))
    group = {a: next(s for s, end in enumerate(author_ends) if i < end) for i, a in enumerate(authors)}
    task_ends = cuts(len(tasks))
    need = {0: task_ends[0], 1: task_ends[1] - task_ends[0], 2: len(tasks) - task_ends[1]}
    split, left = {}, sorted(tasks, key=order_key)
    for s in (2, 1):

        def share(task):
            total = sum(files[task].values())
            return -sum(n for a, n in files[task].items() if group[a] == s) * 1_000_000 // total

        left.sort(key=lambda t: (share(t), order_key(t)))
        split.update((t, s) for t in left[: need[s]])
        left = left[need[s] :]
    split.update((t, 0) for t in left)
    return split


def improve_by_swaps(files, tasks, split):
    """Swaps tasks' splits while that keeps more files (see the module's rule)."""
    counts = collections.defaultdict(lambda: [0] * len(SPLITS))
    for task in tasks:
        for author, n in files[task].items():
            counts[author][split[task]] += n
    kept = [0] * len(SPLITS)
    for c in counts.values():
        kept[home_split(c)] += c[home_split(c)]

    def value(k):
        poorest = min(k[s] * SPLIT_WEIGHTS[0] // SPLIT_WEIGHTS[s] for s in range(len(SPLITS)))
        return poorest, sum(k)

    def move(task, source, target):
        for author, n in files[task].items():
            counts[author][source] -= n
            counts[author][target] += n

    improved = True
    while improved:
        improved = False
        for i, first in enumerate(tasks):
            for second in tasks[i + 1 :]:
                a, b = split[first], split[second]
                if a == b:
                    continue
                touched = set(files[first]) | set(files[second])
                trial = kept[:]
                for author in touched:
                    trial[home_split(counts[author])] -= counts[author][home_split(counts[author])]
                move(first, a, b)
                move(second, b, a)
                for author in touched:
                    trial[home_split(counts[author])] += counts[author][home_split(counts[author])]
                if value(trial) > value(kept):
                    split[first], split[second], kept, improved = b, a, trial, True
                else:
                    move(first, b, a)
                    move(second, a, b)
    return split


def split_solutions(solutions):
    """The split of a list of solutions (see the module's rule)."""
    files = collections.defaultdict(collections.Counter)
    for solution in solutions:
        files[solution.task][solution.author] += 1
    split = {t: puzzle_split(t) for t in files if kind_of(t) == "puzzle"}
    exercises = sorted((t for t in files if kind_of(t) == "exercise"), key=order_key)
    split.update(improve_by_swaps(files, exercises, seeded_exercise_splits(files, exercises)))
    counts = collections.defaultdict(lambda: [0] * len(SPLITS))
    for solution in solutions:
        counts[solution.author][split[solution.task]] += 1
    task_split = {task: SPLITS[s] for task, s in split.items()}
    author_split = {author: SPLITS[home_split(c)] for author, c in counts.items()}
    dropped = collections.Counter()
    for solution in solutions:
        where = task_split[solution.task]
        if author_split[solution.author] != where:
            dropped[where, solution.kind] += 1
    return Split(task_split, author_split, dropped)


def load(corpus=None):
    """(kept solutions as (split, Solution) in file order, the Split)."""
    solutions = list(read_solutions(corpus))
    split = split_solutions(solutions)
    kept = [(split.of(s), s) for s in solutions if split.of(s) is not None]
    return kept, split


def solutions_of(corpus=None, split=None, kind=None):
    """The kept solutions of one split and kind (None: any), in file order."""
    kept, _ = load(corpus)
    return [s for where, s in kept if (split is None or where == split) and (kind is None or s.kind == kind)]


def summary_rows(kept, split):
    rows = []
    for where in SPLITS:
        for kind in KINDS:
            chosen = [s for w, s in kept if w == where and s.kind == kind]
            tasks = {s.task for s in chosen}
            per_task = sorted(collections.Counter(s.task for s in chosen).values())
            rows.append(
                {
                    "split": where,
                    "kind": kind,
                    "tasks": len(tasks),
                    "files": len(chosen),
                    "authors": len({s.author for s in chosen}),
                    "dropped": split.dropped[where, kind],
                    "files_per_task_median": per_task[len(per_task) // 2] if per_task else 0,
                    "same_task_pairs": sum(n * (n - 1) // 2 for n in per_task),
                }
            )
    return rows


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--corpus", help=f"folder holding {CORPUS_FILE} (default: {DEFAULT_CORPUS})")
    parser.add_argument("--summary", action="store_true", help="print tasks, files, authors and drops per split")
    parser.add_argument("--json", action="store_true", help="the summary as JSON")
    args = parser.parse_args(argv)
    if not (args.summary or args.json):
        parser.error("nothing to do: give --summary or --json")
    try:
        kept, split = load(args.corpus)
    except (OSError, ValueError) as error:
        sys.exit(f"same_task: {error}")
    rows = summary_rows(kept, split)
    if args.json:
        print(json.dumps(rows, indent=2))
        return
    print(
        f"{'split':<11} {'kind':<9} {'tasks':>6} {'files':>6} {'authors':>8} {'dropped':>8} {'median':>7} {'pairs':>7}"
    )
    for row in rows:
        print(
            f"{row['split']:<11} {row['kind']:<9} {row['tasks']:>6} {row['files']:>6} {row['authors']:>8}"
            f" {row['dropped']:>8} {row['files_per_task_median']:>7} {row['same_task_pairs']:>7}"
        )
    print("median: files per task; pairs: independent same-task pairs")


if __name__ == "__main__":
    main()
