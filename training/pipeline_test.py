"""Unit checks of the pipeline's pure pieces: window mask, metrics, edits, export layout,
library copies, version clones and the training rows."""
import ast
import os
import random
import struct
import tempfile
import unittest
from unittest import mock

import numpy as np

import clones
import corpus
import edits
import export
import metrics
import model as e10
import train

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


def write_tree(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as out:
            out.write(text)


class LibraryCopiesTest(unittest.TestCase):
    def test_copies_of_a_vendored_library_share_a_split_and_backports_stay_out(self):
        with tempfile.TemporaryDirectory() as dist:
            write_tree(dist, {"pip/_vendor/__init__.py": "", "pip/_vendor/lib/core.py": "x = 1\n",
                              "pip/_vendor/zipp.py": "", "pip/_vendor/single.py": "",
                              "lib/core.py": "x = 2\n", "lib/_vendor/inner.py": "", "zipp.py": "",
                              "single.py": "", "unrelated/mod.py": ""})
            with mock.patch.object(corpus, "DIST", dist):
                entries = list(corpus.vendored_entries())
        found = sorted((e["root"], e["rel"]) for e in entries)
        self.assertEqual(found, [("vendor:debian", "lib/core.py"), ("vendor:debian", "single.py"),
                                 ("vendor:pip", "lib/core.py"), ("vendor:pip", "single.py")])
        splits = {e["rel"]: set() for e in entries}
        for entry in entries:
            splits[entry["rel"]].add(entry["split"])
        self.assertTrue(all(len(split) == 1 for split in splits.values()))


class VersionClonesTest(unittest.TestCase):
    OLD = "def kept(a):\n    return a + 1\n\ndef changed(a, b):\n    c = a * b\n    return c - a\n"
    NEW = "def kept(a):\n    return a + 1\n\ndef changed(a, b):\n    c = a * b\n    return c + b\n"

    def test_changed_functions_and_files_pair_up_with_negatives(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, {"old/m.py": self.OLD, "new/m.py": self.NEW,
                              "old/other.py": "def another(x, y, z):\n    return [x, y, z][0]\n",
                              "new/other.py": "def another(x, y, z):\n    return (x, y, z)[1]\n"})
            pairs = [(rel, os.path.join(root, "old", rel), os.path.join(root, "new", rel))
                     for rel in ("m.py", "other.py")]
            table, rows = clones.build(pairs, random.Random(1))
        by_kind = {}
        for a, b, kind, module, name, _ in rows:
            by_kind.setdefault(clones.KINDS[kind], []).append((module, name, table.texts[a], table.texts[b]))
        self.assertEqual([(m, n) for m, n, _, _ in by_kind["function_positive"]],
                         [("m.py", "changed"), ("other.py", "another")])
        self.assertEqual(len(by_kind["file_positive"]), 2)
        for module, name, _, negative in by_kind["function_negative_other_module"]:
            self.assertNotIn(f"def {name}(".encode(), negative)
        same_file = {(m, n): b for m, n, _, b in by_kind["function_negative_same_file"]}
        self.assertEqual(list(same_file), [("m.py", "changed")])
        self.assertIn(b"def kept(", same_file[("m.py", "changed")])

    def test_validation_pairs_every_two_copies_of_a_module(self):
        manifest = [{"split": "val", "root": "vendor:" + copy, "rel": "lib/a.py", "path": copy}
                    for copy in ("pip", "setuptools", "debian")]
        manifest.append({"split": "train", "root": "vendor:pip", "rel": "lib/b.py", "path": "x"})
        manifest.append({"split": "val", "root": "vendor:pip", "rel": "lib/c.py", "path": "only"})
        self.assertEqual(clones.module_pairs(manifest, "validation"),
                         [("lib/a.py", "pip", "setuptools"), ("lib/a.py", "pip", "debian"),
                          ("lib/a.py", "setuptools", "debian")])


class TrainingRowsTest(unittest.TestCase):
    def test_real_version_pairs_of_the_training_split_repeat(self):
        names = {"kinds": ["pos_edit_function", "pos_real_function", "neg_random", "neg_real"]}
        pairs = {"split": np.array([0, 0, 0, 1, 0]), "kind": np.array([0, 1, 2, 1, 3])}
        self.assertEqual(sorted(train.training_rows(pairs, names, 1)), [0, 1, 2, 4])
        self.assertEqual(sorted(train.training_rows(pairs, names, 3)), [0, 1, 1, 1, 2, 4, 4, 4])


if __name__ == "__main__":
    unittest.main()
