#!/usr/bin/python3
"""Unit checks of the pipeline's pure pieces: window mask, metrics, edits, export layout,
library copies, version clones, the version history, the training rows and objective, and
the non-positive output weights."""
import ast
import gzip
import hashlib
import json
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

import numpy as np
import torch

import clones
import corpus
import edits
import export
import metrics
import model as e10
import pair_kinds
import recompute
import same_task_pairs
import set_bounds
import threshold_rule
import train
import version_history

SAMPLE = '''
class Store:
    def get(self, key, default=None):
        """Return the value of key."""
        if key in self._items:
            value = self._items[key]
            return value
        for item in self._items:
            total = 0
            total += 1
        names = [n.strip() for n in key.split(",") if n]
        return default

def helper(a: int, b: int) -> int:
    c = a + b
    d = a * 2
    return c < d
'''


class WindowMaskTest(unittest.TestCase):
    def test_valid_windows_by_token_count(self):
        for count, valid in [(0, 0), (2, 0), (3, 1), (10, 8), (1024, 1022), (1025, 1020), (5000, 1020)]:
            with self.subTest(count=count):
                mask = e10.window_mask([count])[0]
                self.assertEqual(int(mask.sum()), valid)

    def test_truncated_sequences_skip_the_seam(self):
        mask = e10.window_mask([1025, 1024])
        self.assertEqual(mask[0, 509], 1)
        self.assertEqual(mask[0, 510], 0)
        self.assertEqual(mask[0, 511], 0)
        self.assertEqual(mask[0, 512], 1)
        self.assertEqual(mask[1, 510], 1)


class MetricsTest(unittest.TestCase):
    def test_auc_counts_ties_half(self):
        self.assertEqual(metrics.roc_auc([1, 0], [0.9, 0.1]), 1.0)
        self.assertEqual(metrics.roc_auc([1, 0], [0.1, 0.9]), 0.0)
        self.assertEqual(metrics.roc_auc([1, 0, 1, 0], [0.5, 0.5, 0.5, 0.5]), 0.5)
        self.assertAlmostEqual(metrics.roc_auc([1, 1, 0, 0], [0.8, 0.4, 0.6, 0.2]), 0.75)

    def test_threshold_separates_and_is_float32(self):
        threshold, balanced = metrics.best_threshold([0, 0, 1, 1], [0.1, 0.3, 0.7, 0.9])
        self.assertEqual(balanced, 1.0)
        self.assertTrue(0.3 < threshold <= 0.7)
        self.assertEqual(threshold, float(np.float32(threshold)))
        self.assertEqual(metrics.accuracy([0, 1], [0.5, 0.5], 0.5), 0.5)  # equal score is "Similar"

    def test_jaccard_of_ngram_sets(self):
        self.assertEqual(metrics.jaccard([1, 2, 3, 4], [1, 2, 3, 4], 3), 1.0)
        self.assertEqual(metrics.jaccard([1, 2, 3, 4], [1, 2, 3, 5], 3), 1 / 3)
        self.assertEqual(metrics.jaccard([], [], 5), 1.0)
        self.assertEqual(metrics.jaccard([1, 2], [3], 5), 0.0)

    def test_the_bounded_cut_is_the_lowest_with_at_most_the_share_above_it(self):
        ladder = np.arange(1000, dtype=np.float32) / 1000  # 0.000 .. 0.999
        for scores, share, expected_above in (
            (ladder, 0.002, 2),  # 0.2 % of 1000: two may score at or above
            (ladder, 0.0, 0),
            (ladder, 0.0025, 2),  # the share rounds down to whole pairs
            (np.array([0.5, 0.5, 0.5, 0.1], np.float32), 0.5, 0),  # ties go under together
            (np.array([0.9], np.float32), 0.5, 0),
        ):
            with self.subTest(share=share, scores=len(scores)):
                cut = metrics.bounded_false_alarm_cut(scores, share)
                self.assertEqual(cut, float(np.float32(cut)))
                self.assertEqual(int((scores >= cut).sum()), expected_above)
                # No higher than the lowest score it lets through: as low as the bound allows.
                descending = np.sort(scores)[::-1]
                if expected_above:
                    self.assertLessEqual(cut, descending[expected_above - 1])
        self.assertEqual(metrics.bounded_false_alarm_cut([], 0.002), 0.0)


class ThresholdRuleTest(unittest.TestCase):
    def test_each_kind_of_task_is_bounded_on_its_own(self):
        kinds = pair_kinds.KINDS
        negative, disguised = kinds.index("neg_same_task"), kinds.index("pos_disguised")
        pairs = {
            "kind": np.array([negative] * 6 + [disguised, kinds.index("neg_random")]),
            "task_kind": np.array([1, 1, 1, 2, 2, 2, 1, 0]),
            "label": np.array([0, 0, 0, 0, 0, 0, 1, 0]),
        }
        scores = np.array([0.1, 0.2, 0.3, 0.5, 0.6, 0.7, 0.9, 0.95], np.float32)
        threshold, rule = threshold_rule.choose(pairs, np.arange(8), scores, share=0.0)
        self.assertTrue(0.7 < threshold < 0.9)  # above every exercise pair, though puzzles allow less
        self.assertIn("same-task", rule)
        threshold, _ = threshold_rule.choose(pairs, np.arange(3), scores[:3], share=0.0)
        self.assertTrue(0.3 < threshold < 0.5)  # rows of one kind only: that kind's bound

    def test_without_same_task_pairs_the_best_balanced_accuracy_decides(self):
        pairs = {"label": np.array([0, 0, 1, 1]), "kind": np.zeros(4, np.int64)}
        scores = np.array([0.1, 0.4, 0.6, 0.9], np.float32)
        threshold, rule = threshold_rule.choose(pairs, np.arange(4), scores)
        self.assertEqual(threshold, metrics.best_threshold(pairs["label"], scores)[0])
        self.assertIn("balanced accuracy", rule)


class SameTaskPairsTest(unittest.TestCase):
    SOLUTIONS = [
        "import sys\n\n\ndef solve(lines):\n    total = 0\n    for line in lines:\n        total += int(line)\n"
        "    return total\n\n\nprint(solve(sys.stdin))\n",
        "def main():\n    data = [int(x) for x in open('input.txt')]\n    best = max(data)\n"
        "    print(best)\n\n\nmain()\n",
        "values = []\nwith open('input.txt') as f:\n    for row in f:\n        values.append(len(row.strip()))\n"
        "print(sum(values) // 2)\n",
        "import collections\n\ncounts = collections.Counter(open('input.txt').read().split())\n"
        "for word, n in counts.most_common(3):\n    print(word, n)\n",
    ]

    def solutions(self, task="aoc-2020-01", kind="puzzle"):
        return [
            same_task_pairs.same_task.Solution(task, kind, f"a{i}", text, f"{i}.py", f"r{i}/x")
            for i, text in enumerate(self.SOLUTIONS)
        ]

    def test_negatives_pair_two_authors_of_one_task(self):
        rng = random.Random(3)
        self.assertEqual(
            same_task_pairs.negative_pairs(list(range(4)), rng, None),
            [(i, j) for i in range(4) for j in range(i + 1, 4)],
        )
        drawn = same_task_pairs.negative_pairs(list(range(30)), rng, 6)
        self.assertTrue(all(i < j for i, j in drawn))
        self.assertEqual(len(drawn), len(set(drawn)))
        self.assertTrue(150 <= len(drawn) <= 180)  # six partners drawn by each solution, each pair once

    def test_rows_hold_every_independent_pair_and_a_copy_per_level(self):
        solutions = self.solutions() + self.solutions("aoc-2020-02")
        first = same_task_pairs.split_rows("validation", solutions, 10, 1)
        self.assertEqual(first, same_task_pairs.split_rows("validation", solutions, 10, 2))  # any worker count
        negatives = [row for row in first if row[2] == "neg_same_task"]
        copies = [row for row in first if row[2] == "pos_disguised"]
        self.assertEqual(len(negatives), 2 * 6)  # every pair of the four authors, in each task
        self.assertTrue(all({a, b} <= set(self.SOLUTIONS) and a != b for a, b, *_ in negatives))
        levels = {row[4] for row in copies}
        self.assertEqual(levels, set(range(1, len(same_task_pairs.DISGUISE_LEVELS))))
        for a, b, _, task_kind, level in copies:
            self.assertIn(a, self.SOLUTIONS)
            self.assertNotEqual(a, b)
            ast.parse(b)
            self.assertEqual(same_task_pairs.TASK_KINDS[task_kind], "puzzle")
        renamed = [b for a, b, _, _, level in copies if same_task_pairs.DISGUISE_LEVELS[level] == "rename"]
        self.assertTrue(renamed)

    def test_training_drops_negatives_that_are_near_copies(self):
        solutions = self.solutions()
        twin = same_task_pairs.same_task.Solution(
            "aoc-2020-01", "puzzle", "a9", self.SOLUTIONS[0] + "\n", "9.py", "r9/x"
        )
        rows = same_task_pairs.split_rows("train", solutions + [twin], 10, 1)
        self.assertFalse(
            any(row[2] == "neg_same_task" and {row[0], row[1]} == {self.SOLUTIONS[0], twin.text} for row in rows)
        )
        kept = same_task_pairs.split_rows("validation", solutions + [twin], 10, 1)
        self.assertTrue(
            any(row[2] == "neg_same_task" and {row[0], row[1]} == {self.SOLUTIONS[0], twin.text} for row in kept)
        )


class EditsTest(unittest.TestCase):
    def test_every_edit_keeps_the_code_parseable(self):
        tree = ast.parse(SAMPLE)
        for edit, _ in edits.EDITS:
            for seed in range(10):
                with self.subTest(edit=edit.__name__, seed=seed):
                    edited = ast.parse(SAMPLE)
                    if edit(edited, random.Random(seed), edits.donor_statements(tree)):
                        ast.parse(ast.unparse(ast.fix_missing_locations(edited)))

    def test_edit_copy_changes_the_text(self):
        original = ast.unparse(ast.parse(SAMPLE))
        copies = [edits.edit_copy(ast.parse(SAMPLE), random.Random(seed), 2) for seed in range(20)]
        made = [copy for copy in copies if copy is not None]
        self.assertGreaterEqual(len(made), 15)
        for copy in made:
            self.assertNotEqual(copy, original)


class ExportTest(unittest.TestCase):
    def weights(self):
        rng = np.random.default_rng(1)
        shapes = dict(export.SHAPES)
        weights = {name: rng.standard_normal(shape).astype(np.float32) for name, shape in shapes.items()}
        weights["embedding"][0] = 0
        weights["output_weights"] = -np.abs(weights["output_weights"])
        return weights

    def test_artifact_layout(self):
        digest = bytes(range(32))
        data = export.artifact_bytes(self.weights(), 0.25, digest, b"tessil-schema-v1")
        self.assertEqual(len(data), 14756)
        self.assertEqual(data[:8], b"TESSILML")
        self.assertEqual(struct.unpack_from("<d", data, 48)[0], 0.25)
        self.assertEqual(data[56:88], digest)
        self.assertEqual(struct.unpack_from("<f", data, 128 + 4 * 3648)[0], self.weights()["output_bias"][0])

    def test_refuses_a_nonzero_padding_row_and_a_bad_threshold(self):
        weights = self.weights()
        weights["embedding"][0, 3] = 1e-30
        with self.assertRaises(ValueError):
            export.artifact_bytes(weights, 0.5, bytes(32), b"tessil-schema-v1")
        for threshold in (float("nan"), -0.001, 1.000001):
            with self.assertRaises(ValueError):
                export.artifact_bytes(self.weights(), threshold, bytes(32), b"tessil-schema-v1")
        weights = self.weights()
        weights["output_weights"][0, 7] = 1e-30
        with self.assertRaises(ValueError):
            export.artifact_bytes(weights, 0.5, bytes(32), b"tessil-schema-v1")

    def test_recompute_refuses_a_shipped_positive_output_weight(self):
        weights = self.weights()
        weights["output_weights"][0, 7] = 0
        data = bytearray(export.artifact_bytes(weights, 0.5, bytes(32), b"tessil-schema-v1"))
        self.assertEqual(recompute.positive_output_weights(recompute.read_artifact_bytes(bytes(data))), [])
        struct.pack_into("<f", data, 128 + 4 * (3616 + 7), 0.5)  # as a faulty exporter would write it
        data[-32:] = hashlib.sha256(bytes(data[:-32])).digest()
        self.assertEqual(recompute.positive_output_weights(recompute.read_artifact_bytes(bytes(data))), [7])


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text)


class LibraryCopiesTest(unittest.TestCase):
    def test_copies_of_a_vendored_library_share_a_split_and_backports_stay_out(self):
        with tempfile.TemporaryDirectory() as dist:
            write_tree(
                dist,
                {
                    "pip/_vendor/__init__.py": "",
                    "pip/_vendor/lib/core.py": "x = 1\n",
                    "pip/_vendor/zipp.py": "",
                    "pip/_vendor/single.py": "",
                    "lib/core.py": "x = 2\n",
                    "lib/_vendor/inner.py": "",
                    "zipp.py": "",
                    "single.py": "",
                    "unrelated/mod.py": "",
                },
            )
            with mock.patch.object(corpus, "DIST", dist):
                entries = list(corpus.vendored_entries())
        found = sorted((e["root"], e["rel"]) for e in entries)
        self.assertEqual(
            found,
            [
                ("vendor:debian", "lib/core.py"),
                ("vendor:debian", "single.py"),
                ("vendor:pip", "lib/core.py"),
                ("vendor:pip", "single.py"),
            ],
        )
        splits = {e["rel"]: set() for e in entries}
        for entry in entries:
            splits[entry["rel"]].add(entry["split"])
        self.assertTrue(all(len(split) == 1 for split in splits.values()))


class VersionClonesTest(unittest.TestCase):
    OLD = "def kept(a):\n    return a + 1\n\ndef changed(a, b):\n    c = a * b\n    return c - a\n"
    NEW = "def kept(a):\n    return a + 1\n\ndef changed(a, b):\n    c = a * b\n    return c + b\n"

    def test_changed_functions_and_files_pair_up_with_negatives(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(
                root,
                {
                    "old/m.py": self.OLD,
                    "new/m.py": self.NEW,
                    "old/other.py": "def another(x, y, z):\n    return [x, y, z][0]\n",
                    "new/other.py": "def another(x, y, z):\n    return (x, y, z)[1]\n",
                },
            )
            pairs = [
                (rel, os.path.join(root, "old", rel), os.path.join(root, "new", rel)) for rel in ("m.py", "other.py")
            ]
            table, rows = clones.build(pairs, random.Random(1))
        by_kind = {}
        for a, b, kind, module, name, _ in rows:
            by_kind.setdefault(pair_kinds.CLONE_KINDS[kind], []).append((module, name, table.texts[a], table.texts[b]))
        self.assertEqual(
            [(m, n) for m, n, _, _ in by_kind["function_positive"]], [("m.py", "changed"), ("other.py", "another")]
        )
        self.assertEqual(len(by_kind["file_positive"]), 2)
        for module, name, _, negative in by_kind["function_negative_other_module"]:
            self.assertNotIn(f"def {name}(".encode(), negative)
        same_file = {(m, n): b for m, n, _, b in by_kind["function_negative_same_file"]}
        self.assertEqual(list(same_file), [("m.py", "changed")])
        self.assertIn(b"def kept(", same_file[("m.py", "changed")])

    def test_validation_pairs_every_two_copies_of_a_module(self):
        manifest = [
            {"split": "val", "root": "vendor:" + copy, "rel": "lib/a.py", "path": copy}
            for copy in ("pip", "setuptools", "debian")
        ]
        manifest.append({"split": "train", "root": "vendor:pip", "rel": "lib/b.py", "path": "x"})
        manifest.append({"split": "val", "root": "vendor:pip", "rel": "lib/c.py", "path": "only"})
        self.assertEqual(
            clones.module_pairs(manifest, "validation"),
            [("lib/a.py", "pip", "setuptools"), ("lib/a.py", "pip", "debian"), ("lib/a.py", "setuptools", "debian")],
        )


def write_history(root, pairs, pool):
    for name, records in ((version_history.PAIRS_FILE, pairs), (version_history.POOL_FILE, pool)):
        with gzip.open(os.path.join(root, name), "wt") as out:
            out.writelines(json.dumps(r) + "\n" for r in records)


class VersionHistoryTest(unittest.TestCase):
    def projects(self, split, count=2):
        """`count` project names that fall in `split`."""
        found = [f"p{i}" for i in range(200) if version_history.project_split(f"p{i}") == split]
        return found[:count]

    def test_the_four_folds_hold_out_each_project_once_and_fold_0_ships(self):
        names = [f"project-{i}" for i in range(400)]
        for name in names:
            held_out = [fold for fold in range(4) if version_history.project_split(name, fold) == "val"]
            self.assertEqual(len(held_out), 1, name)
            self.assertEqual(
                version_history.project_split(name),
                corpus.hashed_split("history:" + name, version_history.VAL_PERCENT, 0),
            )
        self.assertTrue(60 < sum(version_history.project_split(n) == "val" for n in names) < 140)

    def corpus(self, root):
        (train_a, train_b), (val_a, _) = self.projects("train"), self.projects("val")

        def function(project, name, body, path="m.py"):
            return {
                "project": project,
                "path": path,
                "name": name,
                "kind": "function",
                "text": f"    def {name.split('.')[-1]}(self):\n{body}",
            }

        pairs = [
            {
                "project": train_a,
                "path": "m.py",
                "name": "C.run",
                "kind": "function",
                "old": "    def run(self):\n        return 1\n",
                "new": "    def run(self):\n        return 2\n",
            },
            {"project": train_a, "path": "m.py", "name": None, "kind": "file", "old": "x = 1\n", "new": "x = 2\n"},
            {
                "project": val_a,
                "path": "v.py",
                "name": "f",
                "kind": "function",
                "old": "def f():\n    pass\n",
                "new": "def f():\n    return\n",
            },
        ]
        pool = [
            function(train_a, "C.run", "        return 2\n"),
            function(train_a, "C.stop", "        return self.close()\n"),
            function(train_a, "C.far", "        return 9\n", path="other.py"),
            function(train_b, "D.go", "        return 3\n"),
            function(val_a, "f", "        return\n"),
            {"project": train_b, "path": "n.py", "name": None, "kind": "file", "text": "y = 3\n"},
            {"project": train_a, "path": "m.py", "name": None, "kind": "file", "text": "x = 2\n"},
        ]
        write_history(root, pairs, pool)
        return train_a, train_b

    def test_projects_stay_whole_and_rows_look_like_the_test(self):
        with tempfile.TemporaryDirectory() as root:
            train_a, train_b = self.corpus(root)
            pairs, pool = version_history.load(root, "train")
            found = version_history.split_rows(root, "train", 1)
        self.assertEqual({p["project"] for p in pairs + pool}, {train_a, train_b})
        self.assertEqual(pairs[0]["old"], "def run(self):\n    return 1\n")  # functions dedented, files not
        by_kind = {kind: (a, b) for a, b, kind, _, _ in found}
        self.assertEqual(sorted(by_kind), list(range(5)))
        self.assertEqual(by_kind[version_history.FUNCTION_OTHER][1], "def go(self):\n    return 3\n")
        self.assertEqual(by_kind[version_history.FUNCTION_SAME][1], "def stop(self):\n    return self.close()\n")
        self.assertEqual(by_kind[version_history.FILE_OTHER][1], "y = 3\n")

    def test_nearest_negatives_are_the_closest_that_are_no_copy(self):
        (mine, other), (val, _) = self.projects("train"), self.projects("val")
        old = (
            "def run(self):\n    total = self.start + 1\n    for item in self.items:\n        total += item.size\n"
            "    return total\n"
        )
        near = (
            "def size(self):\n    count = 0\n    for item in self.items:\n        count -= item.size\n"
            "    return None\n"
        )
        copy = old.replace("return total", "return total + 1")  # 5-gram Jaccard .92: a copy, no negative
        far = "def stop(self):\n    if self.closed:\n        raise ValueError('closed')\n    self.close()\n"

        def unit(project, name, text, path="m.py", kind="function"):
            return {"project": project, "path": path, "name": name, "kind": kind, "text": text}

        pairs = [
            {
                "project": mine,
                "path": "m.py",
                "name": "run",
                "kind": "function",
                "old": old,
                "new": old.replace("1", "2"),
            },
            {"project": mine, "path": "m.py", "name": None, "kind": "file", "old": old, "new": near},
            {
                "project": mine,
                "path": "z.py",
                "name": "lone",
                "kind": "function",
                "old": "def lone():\n    pass\n",
                "new": "def lone():\n    return\n",
            },
        ]
        pool = [
            unit(mine, "run", old.replace("1", "2")),
            unit(mine, "size", near),
            unit(mine, "run2", copy),
            unit(mine, "stop", far),
            unit(mine, "size", near, path="n.py"),
            unit(other, "stop", far),
            unit(other, "size", near.replace("count", "n")),
            unit(val, "size", near),
            unit(other, None, near + far, kind="file"),
            unit(other, None, far, path="f.py", kind="file"),
            unit(mine, "lone2", far, path="z.py"),
        ]
        with tempfile.TemporaryDirectory() as root:
            write_history(root, pairs, pool)
            found = version_history.split_rows(root, "train", 1, nearest_workers=2)
            plain = version_history.split_rows(root, "train", 1)
            loaded = version_history.load(root, "train")
        nearest = [(kind, b) for a, b, kind, _, _ in found if kind >= version_history.FUNCTION_OTHER_NEAR]
        self.assertEqual(
            nearest,
            [
                (version_history.FUNCTION_SAME_NEAR, near),
                (version_history.FUNCTION_OTHER_NEAR, near.replace("count", "n")),
                (version_history.FILE_OTHER_NEAR, near + far),
            ],
        )
        self.assertEqual(found[: len(plain)], plain)  # the test-like rows stay as they were
        self.assertEqual(version_history.nearest_rows(*loaded, 1), version_history.nearest_rows(*loaded, 3))

    def test_a_missing_corpus_is_a_clear_error(self):
        with tempfile.TemporaryDirectory() as root:
            with self.assertRaises(SystemExit) as raised:
                version_history.load(root, "train")
        self.assertIn("version_pairs.jsonl.gz is missing", str(raised.exception))


class MissingDependencyTest(unittest.TestCase):
    def test_scripts_fail_clearly_without_numpy_or_torch(self):
        here = os.path.dirname(os.path.abspath(__file__))
        for script, arguments, package in (
            ("recompute.py", ["--tessil", "x", "--models", "x", "a.py"], "numpy"),
            ("pipeline.py", ["--tools", "x", "--work", "x"], "PyTorch"),
        ):
            with self.subTest(script=script):  # -S: no site-packages, so neither is importable
                result = subprocess.run(
                    [sys.executable, "-S", os.path.join(here, script)] + arguments, capture_output=True, text=True
                )
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"{package} is missing", result.stderr)


class OutputWeightsTest(unittest.TestCase):
    def test_output_weights_stay_non_positive_and_a_source_is_closest_to_itself(self):
        torch.manual_seed(3)
        network = e10.E10()
        optimiser = torch.optim.Adam(network.parameters(), lr=1.0)
        for _ in range(20):  # drive the weights up as hard as possible
            optimiser.zero_grad()
            (-network.output_weights().sum()).backward()
            optimiser.step()
        self.assertTrue(np.all(network.tensors()[3] <= 0))
        ids = torch.randint(1, 128, (6, 40))
        mask = torch.from_numpy(e10.window_mask([40] * 6, 40))
        with torch.no_grad():
            self_logits = network(ids, mask, ids, mask)
            other_logits = network(ids, mask, ids.roll(1, 0), mask)
        self.assertTrue(torch.all(self_logits >= other_logits))

    def test_loaded_tensors_are_used_as_exported(self):
        torch.manual_seed(4)
        trained, loaded = e10.E10(), e10.E10()
        loaded.load(trained.tensors())
        ids = torch.randint(1, 128, (4, 20))
        mask = torch.from_numpy(e10.window_mask([20] * 4, 20))
        with torch.no_grad():
            self.assertTrue(torch.equal(trained(ids, mask, ids.flip(0), mask), loaded(ids, mask, ids.flip(0), mask)))


class ObjectiveTest(unittest.TestCase):
    def test_in_batch_ranking_ignores_rows_that_share_a_text(self):
        torch.manual_seed(5)
        network = e10.E10()
        encoded_a, encoded_b = torch.rand(4, 32), torch.rand(4, 32)
        labels = torch.tensor([1.0, 0.0, 1.0, 0.0])
        texts_a, texts_b = torch.tensor([10, 11, 12, 13]), torch.tensor([20, 21, 22, 23])
        loss = train.in_batch_ranking_loss(network, encoded_a, encoded_b, labels, texts_a, texts_b)
        # Row 3 repeats pair 0's first text: dropping it from the batch must not change pair 0's term.
        shared_b = texts_b.clone()
        shared_b[3] = 10
        with torch.no_grad():
            logits = network.head(encoded_a[[0, 2]][:, None], encoded_b[None])
        expected = torch.stack(
            [torch.logsumexp(logits[0, :3], 0) - logits[0, 0], torch.logsumexp(logits[1], 0) - logits[1, 2]]
        ).mean()
        shared = train.in_batch_ranking_loss(network, encoded_a, encoded_b, labels, texts_a, shared_b)
        self.assertTrue(torch.isfinite(loss))
        self.assertAlmostEqual(float(shared), float(expected), places=5)

    def test_pairwise_ranking_counts_misordered_pairs(self):
        labels = torch.tensor([1.0, 0.0, 1.0, 0.0])
        ordered = train.pairwise_ranking_loss(torch.tensor([9.0, -9.0, 8.0, -8.0]), labels)
        misordered = train.pairwise_ranking_loss(torch.tensor([-9.0, 9.0, 8.0, -8.0]), labels)
        self.assertLess(float(ordered), 1e-6)
        # Positives -9 and 8 against negatives 9 and -8: the four differences 18, 1, 1 and -16.
        expected = sum(math.log1p(math.exp(d)) for d in (18, 1, 1, -16)) / 4
        self.assertAlmostEqual(float(misordered), expected, places=4)
        self.assertEqual(float(train.pairwise_ranking_loss(torch.tensor([1.0, 2.0]), torch.ones(2))), 0.0)

    def test_the_highest_scoring_negatives_weigh_more(self):
        logits = torch.tensor([5.0, 3.0, -1.0, 4.0, 0.5, -2.0, 9.0, 2.0])
        labels = torch.tensor([1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0])
        factors = train.hard_negative_weights(logits, labels, 0.4, 2.0)
        # Negatives 3, -1, 4, 0.5, -2 and 2: the top two (4 and 3) weigh three times.
        self.assertEqual(factors.tolist(), [1, 3, 1, 3, 1, 1, 1, 1])
        self.assertTrue(torch.all(train.hard_negative_weights(logits, labels, 0.4, 0.0) == 1))
        self.assertTrue(torch.all(train.hard_negative_weights(logits, torch.ones(8), 0.4, 2.0) == 1))

    def test_cross_jaccard_matches_the_baseline_for_every_pair(self):
        rng = np.random.default_rng(6)
        firsts = [np.array([], np.uint32), np.array([3, 1]), np.arange(12) % 4] + [
            rng.integers(0, 5, size).astype(np.uint32) for size in (4, 5, 30, 60)
        ]
        seconds = [np.array([], np.uint32), np.array([3, 1]), np.arange(9)] + [
            np.concatenate([first[: len(first) // 2], rng.integers(0, 5, 7)]).astype(np.uint32) for first in firsts[3:]
        ]
        for n in (3, 5):
            with self.subTest(n=n):
                found = train.cross_jaccard(
                    [train.ngram_hashes(s, n) for s in firsts], [train.ngram_hashes(s, n) for s in seconds]
                )
                expected = [[metrics.jaccard(x, y, n) for y in seconds] for x in firsts]
                np.testing.assert_allclose(found, expected, atol=1e-6)

    def test_distillation_prefers_the_order_of_the_baseline(self):
        similarity = torch.tensor([[0.9, 0.2, 0.0], [0.1, 0.6, 0.3]])
        agreeing = train.distillation_loss(similarity * 20, similarity, 0.05)
        reversed_order = train.distillation_loss(-similarity * 20, similarity, 0.05)
        self.assertLess(float(agreeing), float(reversed_order))
        # Shifting a row's logits changes nothing: only the order within a row counts.
        shifted = train.distillation_loss(similarity * 20 + torch.tensor([[5.0], [-3.0]]), similarity, 0.05)
        self.assertAlmostEqual(float(shifted), float(agreeing), places=5)

    def test_saturation_counts_sources_near_a_filters_peak(self):
        saturated = torch.full((4, 1), 2.0)
        selective = torch.tensor([[2.0], [0.0], [0.5], [0.0]])
        silent = torch.zeros(4, 1)
        self.assertGreater(float(train.saturation_penalty(saturated)), 0.8)
        self.assertLess(float(train.saturation_penalty(selective)), 0.3)
        # A filter silent on the whole batch counts as saturated: silencing one never helps.
        both = train.saturation_penalty(torch.cat([selective, silent], 1))
        self.assertAlmostEqual(float(both), (float(train.saturation_penalty(selective)) + 1) / 2, places=6)

    def test_long_pairs_weigh_more_and_sketch_filters_fire_rarely(self):
        class Counts:
            counts = np.array([10, 79, 80, 500])

        weights = train.length_weights(Counts(), np.array([0, 1, 0, 3]), np.array([1, 0, 2, 0]), 80, 2.0)
        self.assertEqual(weights.tolist(), [1, 1, 3, 3])
        torch.manual_seed(7)
        plain = e10.E10()
        torch.manual_seed(7)
        sketch = e10.E10()
        train.sketch_init(sketch, 3.0, -2.0)
        ids = torch.randint(1, 128, (8, 200))
        mask = torch.from_numpy(e10.window_mask([200] * 8, 200))
        with torch.no_grad():
            firing = [
                float((torch.relu(net.conv(net.embedding(ids).transpose(1, 2))) > 0).float().mean())
                for net in (plain, sketch)
            ]
        self.assertGreater(firing[0], 0.3)
        self.assertLess(firing[1], 0.1)
        self.assertTrue(torch.all(sketch.encode(ids, mask) >= 0))

    def test_soft_pooling_tends_to_the_max_and_reaches_every_window_near_it(self):
        torch.manual_seed(8)
        network = e10.E10()
        ids = torch.randint(1, 128, (4, 60))
        mask = torch.from_numpy(e10.window_mask([60, 60, 30, 2], 60))
        hard = network.encode(ids, mask)
        self.assertTrue(torch.allclose(network.encode(ids, mask, 1e-4), hard, atol=1e-3))
        soft = network.encode(ids, mask, 0.5)
        self.assertTrue(torch.all(soft <= hard + 1e-6) and torch.all(soft >= 0))
        self.assertTrue(torch.all(soft[3] == 0))  # no valid window: the +0 the pooling starts from

        def rows_reached(softness):
            # Embedding rows that one filter's pooled value of one source sends a gradient to.
            network.zero_grad()
            network.encode(ids[:1], mask[:1], softness)[0, 0].backward()
            return int((network.embedding.weight.grad.abs().sum(1) > 0).sum())

        self.assertLessEqual(rows_reached(0.0), 3)  # the hard max: the three tokens of one window
        self.assertGreater(rows_reached(0.5), 3)

    def test_dropped_filter_differences_are_scaled_to_keep_the_logit(self):
        torch.manual_seed(9)
        network = e10.E10()
        a, b = torch.rand(1, 32).repeat(20000, 1), torch.rand(1, 32).repeat(20000, 1)
        dropped = train.dropped_head(network, a, b, 0.25)
        full = network.head(a[:1], b[:1])
        self.assertGreater(len(torch.unique(dropped)), 100)
        self.assertAlmostEqual(float(dropped.mean()), float(full), delta=0.01 * abs(float(full)) + 1e-3)
        self.assertTrue(torch.equal(train.dropped_head(network, a[:3], a[:3], 0.5), network.head(a[:3], a[:3])))

    def test_weight_averaging_loads_the_mean(self):
        network = e10.E10()
        snapshots = [{name: torch.full_like(p, value) for name, p in network.named_parameters()} for value in (1, 3)]
        train.average_into(network, snapshots)
        self.assertTrue(all(torch.all(p == 2) for p in network.parameters()))


class SetBoundsTest(unittest.TestCase):
    def test_weighted_jaccard_with_unit_weights_is_the_baseline(self):
        for x, y in (([1, 2, 3, 4], [1, 2, 3, 5]), ([1, 2, 3], [1, 2, 3]), ([1, 2], [3]), ([], [])):
            with self.subTest(x=x, y=y):
                a, b = train.ngram_hashes(x, 3), train.ngram_hashes(y, 3)
                self.assertAlmostEqual(set_bounds.weighted_jaccard(a, b, lambda gram: 1.0), metrics.jaccard(x, y, 3))
        a, b = train.ngram_hashes([1, 2, 3, 4], 3), train.ngram_hashes([1, 2, 3, 5], 3)
        rare = {int(g): 3.0 for g in np.intersect1d(a, b)}
        self.assertAlmostEqual(set_bounds.weighted_jaccard(a, b, lambda gram: rare.get(gram, 1.0)), 3 / 5)

    def test_minhash_estimates_the_jaccard(self):
        salts = np.random.default_rng(3).integers(0, 2**63, 2000, dtype=np.uint64)
        a = train.ngram_hashes(np.arange(200), 3)
        b = train.ngram_hashes(np.concatenate([np.arange(100), np.arange(300, 400)]), 3)
        sketch = lambda h: set_bounds.minhash(h, salts)  # noqa: E731
        self.assertEqual(set_bounds.minhash_similarity(sketch(a), sketch(a)), 1.0)
        self.assertEqual(
            set_bounds.minhash_similarity(sketch(a), sketch(train.ngram_hashes(np.arange(500, 700), 3))), 0.0
        )
        exact = set_bounds.weighted_jaccard(a, b, lambda gram: 1.0)
        self.assertAlmostEqual(set_bounds.minhash_similarity(sketch(a), sketch(b)), exact, delta=0.04)

    def test_the_window_keeps_the_first_and_last_512_tokens_and_no_gram_across_the_join(self):
        short, long = np.arange(1024) % 1000, np.arange(2000)
        self.assertTrue(np.array_equal(set_bounds.retained_ngram_hashes(short, 5), train.ngram_hashes(short, 5)))
        kept = set_bounds.retained_ngram_hashes(long, 5)
        self.assertEqual(len(kept), 2 * (512 - 4))
        self.assertTrue(np.isin(train.ngram_hashes(long[:5], 5), kept).all())
        self.assertFalse(np.isin(train.ngram_hashes(long[510:515], 5), kept).any())
        self.assertFalse(np.isin(train.ngram_hashes(long[1000:1005], 5), kept).any())


class TrainingRowsTest(unittest.TestCase):
    def test_real_version_pairs_of_the_training_split_repeat(self):
        names = {"kinds": ["pos_edit_function", "pos_real_function", "neg_random", "neg_real"]}
        pairs = {"split": np.array([0, 0, 0, 1, 0]), "kind": np.array([0, 1, 2, 1, 3])}
        self.assertEqual(sorted(train.training_rows(pairs, names, 1)), [0, 1, 2, 4])
        self.assertEqual(sorted(train.training_rows(pairs, names, 3)), [0, 1, 1, 1, 2, 4, 4, 4])

    def test_version_history_rows_repeat_on_their_own(self):
        names = {"kinds": ["pos_real_function", "pos_history_function", "neg_history_function_same", "neg_random"]}
        pairs = {"split": np.array([0, 0, 0, 1, 0]), "kind": np.array([0, 1, 2, 1, 3])}
        self.assertEqual(sorted(train.training_rows(pairs, names, 1, 2)), [0, 1, 1, 2, 2, 4])
        self.assertEqual(sorted(train.training_rows(pairs, names, 2, 1)), [0, 0, 1, 2, 4])

    def test_nearest_negatives_repeat_on_their_own(self):
        names = {"kinds": ["pos_history_function", "neg_history_function_same_near", "neg_random"]}
        pairs = {"split": np.array([0, 0, 0, 1]), "kind": np.array([0, 1, 2, 1])}
        for history, nearest, expected in (
            (1, 1, [0, 1, 2]),
            (2, 1, [0, 0, 1, 2]),
            (1, 3, [0, 1, 1, 1, 2]),
            (2, 0, [0, 0, 2]),
        ):
            with self.subTest(history=history, nearest=nearest):
                rows = train.training_rows(pairs, names, 1, history, nearest_repeat=nearest)
                self.assertEqual(sorted(rows), expected)

    def test_same_task_rows_repeat_on_their_own_and_are_no_synthetic_rows(self):
        names = {"kinds": ["pos_edit_function", "neg_same_task", "pos_disguised"]}
        pairs = {"split": np.array([0, 0, 0, 1]), "kind": np.array([0, 1, 2, 1])}
        self.assertEqual(sorted(train.training_rows(pairs, names, 1, same_task_repeat=2)), [0, 1, 1, 2, 2])
        rows = train.training_rows(pairs, names, 1, synthetic_share=0.0, same_task_repeat=1)
        self.assertEqual(sorted(rows), [1, 2])

    def test_a_share_of_the_synthetic_rows_is_kept_and_real_rows_all(self):
        names = {"kinds": ["pos_edit_function", "pos_real_function", "pos_history_function", "neg_random"]}
        kinds = np.array([0, 3] * 500 + [1, 2] * 50)
        pairs = {"split": np.zeros(len(kinds), np.int64), "kind": kinds}
        rows = train.training_rows(pairs, names, 1, 1, 0.25, seed=7)
        kept = np.bincount(kinds[rows], minlength=4)
        self.assertEqual((kept[1], kept[2]), (50, 50))
        self.assertTrue(180 < kept[0] + kept[3] < 320)
        self.assertTrue(np.array_equal(rows, train.training_rows(pairs, names, 1, 1, 0.25, seed=7)))

    def test_history_copies_weigh_more_the_more_they_changed(self):
        class Keys:
            streams = [np.arange(20), np.arange(20), np.arange(10), np.arange(5, 25), np.arange(40, 60)]

            def key_stream(self, index):
                return self.streams[index]

        names = {"kinds": ["pos_history_function", "neg_history_function_same", "pos_edit_function"]}
        pairs = {
            "a": np.array([0, 0, 0, 0]),
            "b": np.array([1, 3, 4, 3]),
            "kind": np.array([0, 0, 1, 2]),
            "label": np.array([1, 1, 0, 1]),
        }
        rows = np.array([0, 1, 2, 3])
        weights = train.change_weights(Keys(), pairs, names, rows, 2.0)
        self.assertEqual(weights[0], 1.0)  # unchanged keys: no extra weight
        self.assertAlmostEqual(float(weights[1]), 1 + 2 * (1 - 11 / 21), places=5)
        self.assertEqual(list(weights[2:]), [1.0, 1.0])  # a negative, a synthetic copy
        self.assertTrue(np.all(train.change_weights(Keys(), pairs, names, rows, 0.0) == 1))


if __name__ == "__main__":
    unittest.main()
