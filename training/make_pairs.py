#!/usr/bin/python3
"""Draws the synthetic and real training pairs from the corpus.

Positives: a function or file and an edited copy of it, both sides rendered
the same way: half unparsed with AST edits (edits.edit_copy), half as written
with line-level edits of the same kinds (edits.raw_edit_copy); and real
version pairs, two copies of one library module in different versions
(vendored by pip, pkg_resources or setuptools, or Debian's own package of
the library): functions of the same qualified name whose code differs, and
the files, raw and unparsed. Negatives: another unit drawn at
random, matched in length from another module, or matched in length from
the same module (the hard ones), rendered like the positives; half of them
have an edited second side, so being edited is no sign of a copy.

With the same-task corpus, its pairs follow (same_task_pairs.py): two
authors' solutions of one task as negatives, disguised copies as positives.

Writes texts.bin, pairs.npz and kinds.json (pairs_file.py) and
vocabulary_files.txt (the training files the vocabulary is counted over).
"""
import argparse
import ast
import bisect
import hashlib
import json
import multiprocessing
import os
import random

import edits
import pairs_file
import same_task_pairs
import textpack
import units as unitlib
import version_history
from pair_kinds import HISTORY_KINDS, KINDS, NOT_SAME_TASK, SPLITS

FILE_SHARE = 0.2  # share of synthetic pairs at file level
NEGATIVE_MIX = [("neg_random", 0.25), ("neg_length_other", 0.35), ("neg_length_same", 0.40)]
NOISE_RATE = 0.25
EDITED_NEGATIVE_RATE = 0.5
RAW_SHARE = 0.5  # synthetic pairs rendered as written (line-level edits) rather than unparsed


def derived_seed(*parts):
    return int.from_bytes(hashlib.sha256(repr(parts).encode()).digest()[:8], "little")


def edit_count(rng, level):
    if level == "function":
        return rng.choice([1, 1, 2, 2, 3, 3, 4, 5, 6])
    return rng.randint(2, 12)


class Pool:
    """Units of one split with the indexes that length matching needs."""

    def __init__(self, units):
        self.units = units
        self.by_level = {}
        for index, unit in enumerate(units):
            self.by_level.setdefault(unit["level"], []).append(index)
        self.sorted = {}
        for level, indexes in self.by_level.items():
            ordered = sorted(indexes, key=lambda i: (units[i]["tokens"], i))
            self.sorted[level] = (ordered, [units[i]["tokens"] for i in ordered])
        self.by_file, self.by_group = {}, {}
        for index, unit in enumerate(units):
            self.by_file.setdefault((unit["level"], unit["file"]), []).append(index)
            self.by_group.setdefault((unit["level"], unit["group"]), []).append(index)

    def random_other(self, rng, index):
        unit = self.units[index]
        candidates = self.by_level[unit["level"]]
        for _ in range(20):
            other = rng.choice(candidates)
            if self.units[other]["file"] != unit["file"]:
                return other
        return None

    def length_matched_other(self, rng, index, window=15):
        unit = self.units[index]
        ordered, tokens = self.sorted[unit["level"]]
        at = bisect.bisect_left(tokens, unit["tokens"])
        near = [
            ordered[i]
            for i in range(max(0, at - window), min(len(ordered), at + window + 1))
            if self.units[ordered[i]]["file"] != unit["file"]
        ]
        return rng.choice(near) if near else None

    def length_matched_same(self, rng, index):
        """Closest in length from the same file, else from the same package directory."""
        unit = self.units[index]
        for key in ((unit["level"], unit["file"]), (unit["level"], unit["group"])):
            if unit["level"] == "file" and key[1] == unit["file"]:
                continue
            others = [
                i
                for i in (self.by_file if key[1] == unit["file"] else self.by_group)[key]
                if i != index and self.units[i]["unparsed"] != unit["unparsed"]
            ]
            if others:
                others.sort(key=lambda i: (abs(self.units[i]["tokens"] - unit["tokens"]), i))
                return rng.choice(others[:3])
        return None


def load_units(entries, workers):
    """Deduplicated units of the non-vendored files, in manifest order."""
    with multiprocessing.get_context("fork").Pool(workers) as pool:
        results = pool.map(unitlib.file_units, [e["path"] for e in entries], chunksize=4)
    seen, units = set(), []
    for file_index, (entry, found) in enumerate(zip(entries, results)):
        for unit in found:
            if unit["unparsed"] in seen:
                continue
            seen.add(unit["unparsed"])
            unit.update(
                split=entry["split"], file=file_index, group=entry["root"] + ":" + os.path.dirname(entry["rel"])
            )
            units.append(unit)
    return units


def real_pairs(entries):
    """Positive (a, b, kind) text pairs from vendored copies of one module, raw and unparsed."""
    copies = {}
    for entry in entries:
        copies.setdefault(entry["rel"], []).append(entry)
    pairs = []
    for rel in sorted(copies):
        found = [unitlib.file_units(e["path"]) for e in copies[rel]]
        for i in range(len(found)):
            for j in range(i + 1, len(found)):
                pairs.extend(matched_unit_pairs(found[i], found[j]))
    return pairs


def matched_unit_pairs(left, right):
    by_name = {}
    for unit in right:
        by_name.setdefault((unit["level"], unit["name"]), []).append(unit)
    out = []
    for unit in left:
        match = by_name.get((unit["level"], unit["name"]), [])
        if len(match) != 1 or match[0]["unparsed"] == unit["unparsed"]:
            continue
        kind = "pos_real_function" if unit["level"] == "function" else "pos_real_file"
        out.append((unit["raw"], match[0]["raw"], kind, unit))
        out.append((unit["unparsed"], match[0]["unparsed"], kind, unit))
    return out


def plan_split(pool, split, count, seed, real):
    """Pair plans for one split: dicts that `render` turns into two texts."""
    rng = random.Random(derived_seed(seed, split, "plan"))
    plans = []
    for a, b, kind, unit in real[: count // 4]:
        plans.append({"kind": kind, "a": a, "b": b, "edits": 0, "noise": False, "raw": a == unit["raw"]})
    real_negatives = [plan for plan in real_negative_plans(pool, rng, real[: count // 4])]
    positives = count // 2 - len(plans)
    for _ in range(positives):
        level = "file" if rng.random() < FILE_SHARE and pool.by_level.get("file") else "function"
        index = rng.choice(pool.by_level[level])
        raw = rng.random() < RAW_SHARE
        text = pool.units[index]["raw" if raw else "unparsed"]
        plans.append(
            {
                "kind": "pos_edit_" + level,
                "a": text,
                "b": text,
                "raw": raw,
                "edits": edit_count(rng, level),
                "noise": rng.random() < NOISE_RATE,
            }
        )
    plans.extend(real_negatives)
    kinds, weights = zip(*NEGATIVE_MIX)
    while len(plans) < count:
        level = "file" if rng.random() < FILE_SHARE and pool.by_level.get("file") else "function"
        index = rng.choice(pool.by_level[level])
        kind = rng.choices(kinds, weights)[0]
        if kind == "neg_random":
            other = pool.random_other(rng, index)
        elif kind == "neg_length_other":
            other = pool.length_matched_other(rng, index)
        else:
            other = pool.length_matched_same(rng, index)
        if other is None:
            continue
        edited = rng.random() < EDITED_NEGATIVE_RATE
        render = "raw" if rng.random() < RAW_SHARE else "unparsed"
        plans.append(
            {
                "kind": kind,
                "a": pool.units[index][render],
                "b": pool.units[other][render],
                "raw": render == "raw",
                "edits": edit_count(rng, level) if edited else 0,
                "noise": edited and rng.random() < NOISE_RATE,
            }
        )
    for i, plan in enumerate(plans):
        plan["seed"] = derived_seed(seed, split, i)
        if rng.random() < 0.5:  # the edited side is not always B
            plan["swap"] = True
    return plans


def real_negative_plans(pool, rng, real):
    """One raw-raw and one unparsed negative per real positive, so rendering is no cue."""
    for a, _, kind, unit in real:
        level = unit["level"]
        if not pool.by_level.get(level):
            continue
        ordered, tokens = pool.sorted[level]
        at = bisect.bisect_left(tokens, unit["tokens"])
        other = pool.units[ordered[min(len(ordered) - 1, at + rng.randint(-10, 10))]]
        raw = a == unit["raw"]
        yield {
            "kind": "neg_real",
            "a": a,
            "b": other["raw"] if raw else other["unparsed"],
            "edits": 0,
            "noise": False,
            "raw": raw,
        }


def render(plan):
    """(text a, text b) as UTF-8 bytes, or None when no edit applied."""
    rng = random.Random(plan["seed"])
    a, b = plan["a"], plan["b"]
    if plan["edits"] and plan.get("raw"):
        b = edits.raw_edit_copy(b, rng, plan["edits"])
        if b is None:
            return None
    elif plan["edits"]:
        try:
            tree = ast.parse(b)
        except (SyntaxError, ValueError, RecursionError):
            return None
        b = edits.edit_copy(tree, rng, plan["edits"], edits.donor_statements(tree))
        if b is None:
            return None
        b += "\n"
    if plan["noise"]:
        b = edits.token_noise(b, rng)
    if plan["kind"].startswith("pos") and a == b:
        return None
    if plan["kind"].startswith("neg") and unitlib.near_copy(a, b):
        return None  # near-identical code (generated tests, overloads) is no negative
    if not (unitlib.fits(a) and unitlib.fits(b)):
        return None
    if plan.get("swap"):
        a, b = b, a
    return a.encode("utf-8"), b.encode("utf-8")


def history_negative_is_distinct(row):
    a, b, kind = row[:3]
    return HISTORY_KINDS[kind].startswith("pos") or not unitlib.near_copy(a, b)


def history_rows(directory, split, seed, workers, nearest=False, fold=0):
    """Version-history rows of one split's projects, for training with `nearest` also
    the nearest negatives of every pair. Training drops negatives that are near
    copies, as for the synthetic ones; validation keeps every row, as the test does."""
    found = version_history.split_rows(directory, split, seed, workers if nearest and split != "val" else 0, fold)
    if split == "val":
        return found
    with multiprocessing.get_context("fork").Pool(workers) as pool:
        keep = pool.map(history_negative_is_distinct, found, chunksize=256)
    return [row for row, kept in zip(found, keep) if kept]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--out", required=True, help="directory for texts.bin, pairs.npz, ...")
    parser.add_argument("--pairs", type=int, nargs=3, default=[150000, 10000, 10000], metavar=("TRAIN", "VAL", "TEST"))
    parser.add_argument("--seed", type=int, default=10)
    parser.add_argument("--workers", type=int, default=2)
    parser.add_argument("--history", help="directory of the version-history corpus (optional)")
    parser.add_argument("--same-task", help="directory of the same-task corpus (optional)")
    parser.add_argument(
        "--nearest-negatives", action="store_true", help="add each version-history pair's nearest negatives to training"
    )
    parser.add_argument(
        "--history-fold",
        type=int,
        default=0,
        choices=range(4),
        help="the quarter of the version history's projects held out (0: the split that ships)",
    )
    args = parser.parse_args()

    with open(args.manifest) as src:
        manifest = json.load(src)
    os.makedirs(args.out, exist_ok=True)
    corpus = [e for e in manifest if e["split"] in SPLITS and not e["root"].startswith("vendor:")]
    units = load_units(corpus, args.workers)
    print(f"pairs: {len(units)} units from {len(corpus)} files", flush=True)

    table = textpack.TextTable()
    columns = pairs_file.empty_columns()
    for split_code, split in enumerate(SPLITS):
        pool = Pool([u for u in units if u["split"] == split])
        vendored = [e for e in manifest if e["split"] == split and e["root"].startswith("vendor:")]
        real = real_pairs(vendored)
        plans = plan_split(pool, split, args.pairs[split_code], args.seed, real)
        with multiprocessing.get_context("fork").Pool(args.workers) as workers:
            rendered = workers.map(render, plans, chunksize=64)
        kept = 0
        for plan, texts in zip(plans, rendered):
            if texts is None:
                continue
            columns["a"].append(table.add(texts[0]))
            columns["b"].append(table.add(texts[1]))
            columns["label"].append(1 if plan["kind"].startswith("pos") else 0)
            columns["kind"].append(KINDS.index(plan["kind"]))
            columns["split"].append(split_code)
            columns["raw"].append(1 if plan.get("raw") else 0)
            columns["task_kind"].append(NOT_SAME_TASK)
            columns["disguise"].append(NOT_SAME_TASK)
            kept += 1
        labels = columns["label"][-kept:]
        print(f"pairs: {split} {kept} pairs ({sum(labels)} positive, {len(real)} real positives offered)", flush=True)
        if args.history and split != "test":  # the history's projects are split train / val only
            found = history_rows(
                args.history, split, args.seed, args.workers, args.nearest_negatives, args.history_fold
            )
            for a, b, kind, _, _ in found:
                columns["a"].append(table.add(a.encode("utf-8")))
                columns["b"].append(table.add(b.encode("utf-8")))
                columns["label"].append(1 if HISTORY_KINDS[kind].startswith("pos") else 0)
                columns["kind"].append(KINDS.index(HISTORY_KINDS[kind]))
                columns["split"].append(split_code)
                columns["raw"].append(1)
                columns["task_kind"].append(NOT_SAME_TASK)
                columns["disguise"].append(NOT_SAME_TASK)
            print(
                f"pairs: {split} {len(found)} version-history pairs "
                f"({sum(HISTORY_KINDS[row[2]].startswith('pos') for row in found)} positive)",
                flush=True,
            )

    if args.same_task:  # after every other row, which stay as they were without it
        same_task_pairs.append(table, columns, args.same_task, args.seed, args.workers)
    pairs_file.write(args.out, table, columns, same_task_pairs.TASK_KINDS, same_task_pairs.DISGUISE_LEVELS)
    with open(os.path.join(args.out, "vocabulary_files.txt"), "w") as out:
        out.writelines(e["path"] + "\n" for e in corpus if e["split"] == "train")
    print(f"pairs: {len(table.texts)} distinct texts", flush=True)


if __name__ == "__main__":
    main()
