#!/usr/bin/python3
"""Builds sets of real version clones: the independent test, between CPython
3.11's standard library and PyPy's (3.9), neither of which any training or
tuning step has seen; and its replica on the validation split, between two
copies of one vendored library module, which settings are chosen on.

Function level: a CPython function and the PyPy function of the same
qualified name in the same module, when their text differs (evaluate.py
keeps those whose engine tokens differ); negatives are length-matched PyPy
functions from another module, and from the same file. File level: the two
versions of a module, against a length-matched PyPy file of another module.
(In the replica, the second copy takes PyPy's place.) A second replica is
built the same way on the version history's validation projects, another
project taking the place of another module.
All texts are raw, as a user would paste them.
"""
import argparse
import bisect
import json
import os
import random

import numpy as np

import textpack
import units as unitlib
import version_history
from pair_kinds import (
    CLONE_KINDS,
    CLONE_POSITIVES,
    FILE_OTHER,
    FILE_POSITIVE,
    FUNCTION_OTHER,
    FUNCTION_POSITIVE,
    FUNCTION_SAME,
)


def unique_by_name(found):
    """Function units whose qualified name occurs once in the file, by name."""
    counts = {}
    for unit in found:
        counts[unit["name"]] = counts.get(unit["name"], 0) + 1
    return {u["name"]: u for u in found if u["level"] == "function" and counts[u["name"]] == 1}


def nearest(candidates, tokens, rng, take=5):
    """One of the `take` candidates closest in token count; candidates are (tokens, key, unit)."""
    ranked = sorted(candidates, key=lambda c: (abs(c[0] - tokens), c[1]))[:take]
    return rng.choice(ranked)[2] if ranked else None


def module_pairs(manifest, source):
    """(module, old path, new path) of every module in two versions."""
    if source == "test":
        cpython = {e["rel"]: e for e in manifest if e["split"] == "clone"}
        pypy = {e["rel"]: e for e in manifest if e["split"] == "pypy"}
        return [(rel, cpython[rel]["path"], pypy[rel]["path"]) for rel in sorted(set(cpython) & set(pypy))]
    copies = {}
    for entry in manifest:
        if entry["split"] == "val" and entry["root"].startswith("vendor:"):
            copies.setdefault(entry["rel"], []).append(entry["path"])
    return [
        (rel, paths[i], paths[j])
        for rel, paths in sorted(copies.items())
        for i in range(len(paths))
        for j in range(i + 1, len(paths))
    ]


def build(pairs, rng):
    """(texts, rows): rows are (a, b, kind, module, name, tokens) over the module pairs."""
    old_units = [unitlib.file_units(old) for _, old, _ in pairs]
    new_units = [unitlib.file_units(new) for _, _, new in pairs]
    new_functions = sorted(
        (
            (u["tokens"], (rel, u["name"]), u)
            for (rel, _, _), found in zip(pairs, new_units)
            for u in found
            if u["level"] == "function"
        ),
        key=lambda c: (c[0], c[1]),
    )
    new_files = sorted(
        (
            (u["tokens"], (rel, ""), u)
            for (rel, _, _), found in zip(pairs, new_units)
            for u in found
            if u["level"] == "file"
        ),
        key=lambda c: (c[0], c[1]),
    )

    table = textpack.TextTable()
    rows = []

    def add(a, b, kind, module, name):
        rows.append((table.add(a["raw"].encode()), table.add(b["raw"].encode()), kind, module, name, a["tokens"]))

    def other_module(pool, unit, rel):
        at = bisect.bisect_left([c[0] for c in pool], unit["tokens"])
        window = [c for c in pool[max(0, at - 40) : at + 40] if c[1][0] != rel]
        return nearest(window, unit["tokens"], rng)

    for (rel, _, _), old_found, new_found in zip(pairs, old_units, new_units):
        old, new = unique_by_name(old_found), unique_by_name(new_found)
        for name in sorted(set(old) & set(new)):
            a, b = old[name], new[name]
            if a["raw"] == b["raw"]:
                continue
            add(a, b, FUNCTION_POSITIVE, rel, name)
            negative = other_module(new_functions, a, rel)
            if negative is not None:
                add(a, negative, FUNCTION_OTHER, rel, name)
            same_file = [(u["tokens"], (rel, n), u) for n, u in new.items() if n != name and u["raw"] != a["raw"]]
            negative = nearest(same_file, a["tokens"], rng, take=3)
            if negative is not None:
                add(a, negative, FUNCTION_SAME, rel, name)
        old_file = [u for u in old_found if u["level"] == "file"]
        new_file = [u for u in new_found if u["level"] == "file"]
        if old_file and new_file and old_file[0]["raw"] != new_file[0]["raw"]:
            add(old_file[0], new_file[0], FILE_POSITIVE, rel, "")
            negative = other_module(new_files, old_file[0], rel)
            if negative is not None:
                add(old_file[0], negative, FILE_OTHER, rel, "")
    return table, rows


def history_table(found):
    """(texts, rows) of version_history rows, in the layout `build` returns."""
    table = textpack.TextTable()
    return table, [
        (table.add(a.encode()), table.add(b.encode()), kind, module, name, unitlib.approx_tokens(a))
        for a, b, kind, module, name in found
    ]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--manifest", required=True)
    parser.add_argument(
        "--source",
        choices=["test", "validation", "history"],
        default="test",
        help="CPython vs PyPy, two copies of the validation split's vendored modules, "
        "or the version history's validation projects",
    )
    parser.add_argument("--history", help="directory of the version-history corpus (for --source history)")
    parser.add_argument("--out", required=True)
    parser.add_argument("--seed", type=int, default=10)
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
    if args.source == "history":
        table, rows = history_table(version_history.split_rows(args.history, "val", args.seed, fold=args.history_fold))
    else:
        table, rows = build(module_pairs(manifest, args.source), random.Random(args.seed))
    if not rows:
        raise SystemExit(f"clones: no version pairs in the {args.source} set")

    os.makedirs(args.out, exist_ok=True)
    textpack.write_pack(os.path.join(args.out, "texts.bin"), table.texts)
    a, b, kind, module, name, tokens = zip(*rows)
    np.savez(
        os.path.join(args.out, "pairs.npz"),
        a=np.array(a, np.int32),
        b=np.array(b, np.int32),
        kind=np.array(kind, np.uint8),
        label=np.array([k in CLONE_POSITIVES for k in kind], np.uint8),
    )
    with open(os.path.join(args.out, "names.json"), "w") as out:
        json.dump({"kinds": CLONE_KINDS, "module": module, "name": name}, out)
    counts = np.bincount(np.array(kind), minlength=len(CLONE_KINDS))
    print(
        f"clones: {args.source}: "
        + ", ".join(f"{k} {c}" for k, c in zip(CLONE_KINDS, counts))
        + f" over {len(set(module))} modules",
        flush=True,
    )


if __name__ == "__main__":
    main()
