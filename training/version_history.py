"""Real version history: pairs of functions and files taken from public
projects' git histories a year or more apart, and a pool of each project's
current functions and files to draw negatives from (the corpus directory's
version_pairs.jsonl.gz and head_pool.jsonl.gz).

Projects are split whole by a hash of their name, so no project is on both
sides of training and validation. Rows are built like the CPython-vs-PyPy
test: the two versions of a function against a length-matched function of
another project and against one of the same file, and the two versions of a
file against a length-matched file of another project. Function texts are
dedented, as a user would paste them.
"""
import bisect
import gzip
import json
import keyword
import multiprocessing
import os
import random
import textwrap

import numpy as np

import corpus as corpuslib
import units as unitlib
from pair_kinds import (  # rows in the clone sets' numbering, so evaluate.py reads both alike
    FILE_OTHER,
    FILE_OTHER_NEAR,
    FILE_POSITIVE,
    FUNCTION_OTHER,
    FUNCTION_OTHER_NEAR,
    FUNCTION_POSITIVE,
    FUNCTION_SAME,
    FUNCTION_SAME_NEAR,
)

PAIRS_FILE, POOL_FILE = "version_pairs.jsonl.gz", "head_pool.jsonl.gz"
# A quarter of the projects: validation then holds most of the real pairs
# that settings and the threshold are chosen on.
VAL_PERCENT = 25
# units.near_copy's limit: a pair at least this close is a copy, so no negative.
NEAR_COPY_LIMIT = 0.5
# Texts of another project scored per unit: the closest in length on each side.
NEAR_SAMPLE = {"function": 60, "file": 20}


def project_split(project, fold=0):
    """ "train" or "val", by the project alone: fold k holds out the projects whose
    hash falls in the k-th quarter, so folds 0 to 3 hold out each project once.
    Fold 0 is the split that ships; the others serve cross-validation."""
    bucket = corpuslib.hash_bucket("history:" + project)
    return "val" if VAL_PERCENT * fold <= bucket < VAL_PERCENT * (fold + 1) else "train"


def normalised(kind, text):
    return textwrap.dedent(text) if kind == "function" else text


def read_jsonl(path):
    with gzip.open(path, "rt", encoding="utf-8") as src:
        for line in src:
            yield json.loads(line)


def load(directory, split, fold=0):
    """(pairs, pool) of the projects in `split` of `fold`: dicts with project, path, name,
    kind and the texts (old/new, or text), each within the engine's source limit."""
    for name in (PAIRS_FILE, POOL_FILE):
        if not os.path.isfile(os.path.join(directory, name)):
            raise SystemExit(f"version history: {os.path.join(directory, name)} is missing")
    pairs, pool = [], []
    for record in read_jsonl(os.path.join(directory, PAIRS_FILE)):
        if project_split(record["project"], fold) != split:
            continue
        old, new = (normalised(record["kind"], record[side]) for side in ("old", "new"))
        if old != new and unitlib.fits(old) and unitlib.fits(new):
            pairs.append({**_where(record), "old": old, "new": new})
    for record in read_jsonl(os.path.join(directory, POOL_FILE)):
        text = normalised(record["kind"], record["text"])
        if project_split(record["project"], fold) == split and unitlib.fits(text):
            pool.append({**_where(record), "text": text})
    return pairs, pool


def _where(record):
    return {key: record[key] for key in ("project", "path", "name", "kind")}


class NegativePool:
    """Pool texts indexed by kind and length, and functions by their file."""

    def __init__(self, pool):
        self.by_kind = {}
        self.by_file = {}
        for unit in pool:
            entry = (
                unitlib.approx_tokens(unit["text"]),
                unit["project"],
                unit["path"],
                unit["name"] or "",
                unit["text"],
            )
            self.by_kind.setdefault(unit["kind"], []).append(entry)
            if unit["kind"] == "function":
                self.by_file.setdefault((unit["project"], unit["path"]), []).append(entry)
        for entries in self.by_kind.values():
            entries.sort()
        self.lengths = {kind: [e[0] for e in entries] for kind, entries in self.by_kind.items()}

    def other_project(self, kind, project, tokens, rng, take=5):
        """One of the `take` texts of another project closest in length, or None."""
        entries = self.by_kind.get(kind, [])
        at = bisect.bisect_left(self.lengths.get(kind, []), tokens)
        window = [e for e in entries[max(0, at - 60) : at + 60] if e[1] != project]
        window.sort(key=lambda e: (abs(e[0] - tokens), e[2], e[3]))
        return rng.choice(window[:take])[4] if window else None

    def same_file(self, pair, tokens, rng, take=3):
        """A function of the pair's file with another name, close in length, or None."""
        entries = [
            e
            for e in self.by_file.get((pair["project"], pair["path"]), [])
            if e[3] != pair["name"] and e[4] not in (pair["old"], pair["new"])
        ]
        entries.sort(key=lambda e: (abs(e[0] - tokens), e[3]))
        return rng.choice(entries[:take])[4] if entries else None


def rows(pairs, pool, rng):
    """(a, b, kind, module, name) text rows in pair_kinds.CLONE_KINDS numbering; module is
    "project:path"."""
    negatives = NegativePool(pool)
    out = []
    for pair in pairs:
        module, name, tokens = (
            f"{pair['project']}:{pair['path']}",
            pair["name"] or "",
            unitlib.approx_tokens(pair["old"]),
        )
        if pair["kind"] == "function":
            out.append((pair["old"], pair["new"], FUNCTION_POSITIVE, module, name))
            other = negatives.other_project("function", pair["project"], tokens, rng)
            if other is not None:
                out.append((pair["old"], other, FUNCTION_OTHER, module, name))
            same = negatives.same_file(pair, tokens, rng)
            if same is not None:
                out.append((pair["old"], same, FUNCTION_SAME, module, name))
        else:
            out.append((pair["old"], pair["new"], FILE_POSITIVE, module, name))
            other = negatives.other_project("file", pair["project"], tokens, rng)
            if other is not None:
                out.append((pair["old"], other, FILE_OTHER, module, name))
    return out


def split_rows(directory, split, seed, nearest_workers=0, fold=0):
    """`rows` of one split's projects; the same seed gives the same rows. With
    `nearest_workers` the `nearest_rows` follow, mined by that many processes."""
    pairs, pool = load(directory, split, fold)
    found = rows(pairs, pool, random.Random(f"history:{split}:{seed}"))
    if nearest_workers:
        found += nearest_rows(pairs, pool, nearest_workers)
    return found


# Coarse keys as small codes: keywords, IDENT, NUMBER and STRING first, then an
# ASCII character's code after them; every other character shares one code.
_KEY_CODES = {key: i + 1 for i, key in enumerate(sorted(keyword.kwlist) + ["IDENT", "NUMBER", "STRING"])}
_CHAR_BASE = len(_KEY_CODES) + 1


def gram_codes(text, n=5):
    """Sorted distinct n-grams of the text's coarse keys, each packed into one integer
    (8 bits a key), so the Jaccard of two texts is a sorted-array intersection."""
    keys = unitlib.coarse_keys(text)
    codes = np.array([_KEY_CODES.get(k) or min(_CHAR_BASE + ord(k[0]), 255) for k in keys], np.uint64)
    if len(codes) < n:
        return np.zeros(0, np.uint64)
    grams = np.zeros(len(codes) - n + 1, np.uint64)
    for k in range(n):
        grams |= codes[k : len(codes) - n + 1 + k] << np.uint64(8 * k)
    return np.unique(grams)


def gram_jaccard(a, b):
    if len(a) == 0 and len(b) == 0:
        return 0.0
    shared = len(np.intersect1d(a, b, assume_unique=True))
    return shared / (len(a) + len(b) - shared)


def nearest(own, entries, grams):
    """The entry text closest to `own` by n-gram Jaccard below the near-copy limit, or
    None when none shares an n-gram. Ties go to the first by path, name and text."""
    best, best_key = None, None
    for entry in entries:
        similarity = gram_jaccard(own, grams[entry[4]])
        if 0 < similarity < NEAR_COPY_LIMIT:
            key = (-similarity, entry[2], entry[3], entry[4])
            if best_key is None or key < best_key:
                best, best_key = entry[4], key
    return best


_MINING = {}


def _nearest_of(index):
    negatives, grams, pair = _MINING["negatives"], _MINING["grams"], _MINING["pairs"][index]
    own, tokens = grams[pair["old"]], unitlib.approx_tokens(pair["old"])
    kind = pair["kind"]
    entries = negatives.by_kind.get(kind, [])
    at = bisect.bisect_left(negatives.lengths.get(kind, []), tokens)
    width = NEAR_SAMPLE[kind]
    sample = [e for e in entries[max(0, at - width) : at + width] if e[1] != pair["project"]]
    found = []
    if kind == "function":
        same = [
            e
            for e in negatives.by_file.get((pair["project"], pair["path"]), [])
            if e[3] != (pair["name"] or "") and e[4] not in (pair["old"], pair["new"])
        ]
        found.append((FUNCTION_SAME_NEAR, nearest(own, same, grams)))
        found.append((FUNCTION_OTHER_NEAR, nearest(own, sample, grams)))
    else:
        found.append((FILE_OTHER_NEAR, nearest(own, sample, grams)))
    return [(kind, text) for kind, text in found if text is not None]


def nearest_rows(pairs, pool, workers, n=5):
    """Hard negatives for training, in `rows` form: for each pair's old version, the
    function of its file with another name nearest by coarse-key n-gram Jaccard, and
    the nearest function (or file) of another project among those closest in length,
    below the near-copy limit. No randomness: any worker count gives the same rows."""
    negatives = NegativePool(pool)
    texts = sorted({e[4] for entries in negatives.by_kind.values() for e in entries} | {p["old"] for p in pairs})
    context = multiprocessing.get_context("fork")
    with context.Pool(workers) as workers_pool:
        codes = workers_pool.starmap(gram_codes, [(text, n) for text in texts], chunksize=64)
    _MINING.update(negatives=negatives, grams=dict(zip(texts, codes)), pairs=pairs)
    try:
        with context.Pool(workers) as workers_pool:
            found = workers_pool.map(_nearest_of, range(len(pairs)), chunksize=64)
    finally:
        _MINING.clear()
    out = []
    for pair, picks in zip(pairs, found):
        module = f"{pair['project']}:{pair['path']}"
        out.extend((pair["old"], text, kind, module, pair["name"] or "") for kind, text in picks)
    return out
