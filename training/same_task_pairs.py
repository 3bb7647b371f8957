#!/usr/bin/python3
"""Same-task pairs: two authors' independent solutions of one task (negatives)
and disguised copies of one solution (positives), on the classroom
benchmark's split of the same-task corpus and with its disguise generator,
so training, threshold and benchmark meet the same pairs.

Tasks are split whole and no author is on two sides (same_task.py); the
pairs' splits follow it: train, validation (where the threshold is chosen)
and test. Training draws a few negatives per file and drops near copies, as
for every negative it trains on; validation and test keep every pair of two
authors of a task, as a classroom folder holds them. Every solution gets one
disguised copy per level of the generator. Texts are whole files as written.

make_pairs.py appends these rows to its own; run alone, this script appends
them to the pairs of an earlier make_pairs.py run that has none (`--data`).
"""
import argparse
import hashlib
import multiprocessing
import os
import random
import sys

import numpy as np

import pair_kinds
import pairs_file
import textpack
import units as unitlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench", "classroom"))
import disguise  # noqa: E402  the benchmark's one disguise generator
import same_task  # noqa: E402  the corpus and its split

# The corpus's split names, in pairs.npz's split numbering.
SPLIT_CODES = {"train": pair_kinds.TRAIN, "validation": pair_kinds.VALIDATION, "test": pair_kinds.TEST}
# Training negatives drawn per solution: about as many as its disguised copies.
TRAIN_NEGATIVES_PER_FILE = 6
# The names of pairs.npz's task_kind and disguise codes; 0: not a same-task row.
TASK_KINDS = ["none", *same_task.KINDS]
DISGUISE_LEVELS = ["none", *disguise.LEVELS]


def derived_seed(*parts):
    return int.from_bytes(hashlib.sha256(repr(parts).encode()).digest()[:8], "little")


def by_task(solutions):
    """{task: [solutions]} in file order, tasks sorted."""
    tasks = {}
    for solution in solutions:
        tasks.setdefault(solution.task, []).append(solution)
    return dict(sorted(tasks.items()))


def negative_pairs(files, rng, per_file):
    """Index pairs (i < j) of two authors' solutions of one task: every pair when
    `per_file` is None, else `per_file` partners drawn by each solution, each pair
    kept once (so about `per_file` pairs a solution)."""
    if per_file is None or len(files) <= 2 * per_file + 1:
        return [(i, j) for i in range(len(files)) for j in range(i + 1, len(files))]
    chosen = set()
    for i in range(len(files)):
        for j in rng.sample([k for k in range(len(files)) if k != i], per_file):
            chosen.add((min(i, j), max(i, j)))
    return sorted(chosen)


def disguise_job(job):
    """The disguised copy of one (text, level, partner's text, seed) job, or None when
    the generator made none, or none that differs and fits the engine."""
    text, level, partner, seed = job
    try:
        copy = disguise.disguise(text, level, random.Random(seed), own=partner if level == disguise.PARTIAL else None)
    except (ValueError, RecursionError):  # a source the generator cannot take
        return None
    return copy if copy != text and unitlib.fits(copy) else None


def split_rows(split, solutions, seed, workers):
    """(a, b, kind name, task kind code, level code) text rows of one split."""
    rng = random.Random(derived_seed(seed, "same-task", split))
    per_file = TRAIN_NEGATIVES_PER_FILE if split == "train" else None
    rows, jobs = [], []
    for task, files in by_task(solutions).items():
        files = [f for f in files if unitlib.fits(f.text)]
        task_kind = TASK_KINDS.index(files[0].kind) if files else 0
        for i, j in negative_pairs(files, rng, per_file):
            a, b = files[i].text, files[j].text
            if split == "train" and unitlib.near_copy(a, b):
                continue  # a pair that close is no negative to learn from
            rows.append((a, b, "neg_same_task", task_kind, 0))
        for i, original in enumerate(files):
            for level in disguise.LEVELS:
                partner = files[(i + 1 + rng.randrange(max(1, len(files) - 1))) % len(files)].text
                jobs.append(
                    (
                        (original.text, level, partner, derived_seed(seed, task, original.author, level)),
                        (original.text, task_kind, DISGUISE_LEVELS.index(level)),
                    )
                )
    with multiprocessing.get_context("fork").Pool(workers) as pool:
        copies = pool.map(disguise_job, [job for job, _ in jobs], chunksize=16)
    for (text, task_kind, level), copy in zip((where for _, where in jobs), copies):
        if copy is not None:
            rows.append((text, copy, "pos_disguised", task_kind, level))
    return rows


def rows(corpus, seed, workers):
    """{split code: rows} over the corpus's three splits."""
    kept, _ = same_task.load(corpus)
    out = {}
    for split, code in SPLIT_CODES.items():
        out[code] = split_rows(split, [s for where, s in kept if where == split], seed, workers)
    return out


def append(table, columns, corpus, seed, workers, log=print):
    """Adds the same-task rows of every split to make_pairs' text table and columns."""
    for code, found in rows(corpus, seed, workers).items():
        for a, b, kind, task_kind, level in found:
            columns["a"].append(table.add(a.encode("utf-8")))
            columns["b"].append(table.add(b.encode("utf-8")))
            columns["label"].append(1 if kind.startswith("pos") else 0)
            columns["kind"].append(pair_kinds.KINDS.index(kind))
            columns["split"].append(code)
            columns["raw"].append(1)
            columns["task_kind"].append(task_kind)
            columns["disguise"].append(level)
        positives = sum(kind.startswith("pos") for _, _, kind, _, _ in found)
        log(f"pairs: {pair_kinds.SPLITS[code]} {len(found)} same-task pairs ({positives} disguised copies)", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="a make_pairs.py output directory without same-task rows")
    parser.add_argument("--same-task", required=True, help="directory of the same-task corpus")
    parser.add_argument("--seed", type=int, default=10)
    parser.add_argument("--workers", type=int, default=2)
    args = parser.parse_args()
    pairs = dict(np.load(os.path.join(args.data, "pairs.npz")))
    if "task_kind" in pairs:
        raise SystemExit(f"same-task pairs: {args.data} already holds them")
    table = textpack.TextTable()
    for text in textpack.read_pack(os.path.join(args.data, "texts.bin")):
        table.add(text)
    columns = {name: list(values) for name, values in pairs.items()}
    columns["task_kind"] = [pair_kinds.NOT_SAME_TASK] * len(columns["a"])
    columns["disguise"] = [pair_kinds.NOT_SAME_TASK] * len(columns["a"])
    append(table, columns, args.same_task, args.seed, args.workers)
    pairs_file.write(args.data, table, columns, TASK_KINDS, DISGUISE_LEVELS)


if __name__ == "__main__":
    main()
