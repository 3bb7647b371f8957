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
import os
import random
import textwrap

import corpus as corpuslib
import units as unitlib

PAIRS_FILE, POOL_FILE = "version_pairs.jsonl.gz", "head_pool.jsonl.gz"
# A quarter of the projects: validation then holds most of the real pairs
# that settings and the threshold are chosen on.
VAL_PERCENT = 25
# Same kind numbering as clones.KINDS, so evaluate.py reads both alike.
FUNCTION_POSITIVE, FUNCTION_OTHER, FUNCTION_SAME, FILE_POSITIVE, FILE_OTHER = range(5)


def project_split(project):
    """"train" or "val", by the project alone."""
    return corpuslib.hashed_split("history:" + project, VAL_PERCENT, 0)


def normalised(kind, text):
    return textwrap.dedent(text) if kind == "function" else text


def read_jsonl(path):
    with gzip.open(path, "rt", encoding="utf-8") as src:
        for line in src:
            yield json.loads(line)


def load(directory, split):
    """(pairs, pool) of the projects in `split`: dicts with project, path, name,
    kind and the texts (old/new, or text), each within the engine's source limit."""
    for name in (PAIRS_FILE, POOL_FILE):
        if not os.path.isfile(os.path.join(directory, name)):
            raise SystemExit(f"version history: {os.path.join(directory, name)} is missing")
    pairs, pool = [], []
    for record in read_jsonl(os.path.join(directory, PAIRS_FILE)):
        if project_split(record["project"]) != split:
            continue
        old, new = (normalised(record["kind"], record[side]) for side in ("old", "new"))
        if old != new and unitlib.fits(old) and unitlib.fits(new):
            pairs.append({**_where(record), "old": old, "new": new})
    for record in read_jsonl(os.path.join(directory, POOL_FILE)):
        text = normalised(record["kind"], record["text"])
        if project_split(record["project"]) == split and unitlib.fits(text):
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
            entry = (unitlib.approx_tokens(unit["text"]), unit["project"], unit["path"], unit["name"] or "",
                     unit["text"])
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
        window = [e for e in entries[max(0, at - 60):at + 60] if e[1] != project]
        window.sort(key=lambda e: (abs(e[0] - tokens), e[2], e[3]))
        return rng.choice(window[:take])[4] if window else None

    def same_file(self, pair, tokens, rng, take=3):
        """A function of the pair's file with another name, close in length, or None."""
        entries = [e for e in self.by_file.get((pair["project"], pair["path"]), [])
                   if e[3] != pair["name"] and e[4] not in (pair["old"], pair["new"])]
        entries.sort(key=lambda e: (abs(e[0] - tokens), e[3]))
        return rng.choice(entries[:take])[4] if entries else None


def rows(pairs, pool, rng):
    """(a, b, kind, module, name) text rows in clones.KINDS numbering; module is
    "project:path"."""
    negatives = NegativePool(pool)
    out = []
    for pair in pairs:
        module, name, tokens = f"{pair['project']}:{pair['path']}", pair["name"] or "", unitlib.approx_tokens(
            pair["old"])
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


def split_rows(directory, split, seed):
    """`rows` of one split's projects; the same seed gives the same rows."""
    pairs, pool = load(directory, split)
    return rows(pairs, pool, random.Random(f"history:{split}:{seed}"))
