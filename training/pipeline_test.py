"""Unit checks of the pipeline's pure pieces: window mask, metrics, edits, export layout."""
import ast
import random
import struct
import unittest

import numpy as np

import edits
import export
import metrics
import model as e10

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


if __name__ == "__main__":
    unittest.main()
