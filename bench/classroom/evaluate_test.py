"""The classroom evaluation's pure pieces: ranking figures, coarse keys, the
defensive reading of the compare document and the labels of pairs."""

import math
import unittest

import random

import classroom_folders
import coarse_keys
import compare_document
import disguise
import planted_folder
import ranking_metrics
import same_task


class RankingMetrics(unittest.TestCase):
    def test_auc_counts_ties_as_half(self):
        cases = [
            ([3, 4], [1, 2], 1.0),
            ([1], [2], 0.0),
            ([2], [2, 2], 0.5),
            ([3, 1], [2], 0.5),
        ]
        for positives, negatives, expected in cases:
            with self.subTest(positives=positives, negatives=negatives):
                self.assertAlmostEqual(ranking_metrics.auc(positives, negatives), expected)
        self.assertTrue(math.isnan(ranking_metrics.auc([], [1])))

    def test_precision_at_k_shares_a_tie_at_the_cut(self):
        cases = [
            ([5, 4], [3, 2], 1.0),
            ([5, 1], [3, 2], 0.5),
            # Two positives and two negatives tied at the top: half of the top two on average.
            ([1, 1], [1, 1], 0.5),
            ([0.9, 0.5], [0.5, 0.5, 0.1], 1 / 2 + 1 / 2 * 1 / 3),
        ]
        for positives, negatives, expected in cases:
            with self.subTest(positives=positives, negatives=negatives):
                self.assertAlmostEqual(ranking_metrics.precision_at_k(positives, negatives), expected)

    def test_rank_counts_the_higher_and_the_tied(self):
        self.assertEqual(ranking_metrics.rank(0.5, [0.9, 0.5, 0.1]), (2, 1))
        self.assertEqual(ranking_metrics.rank(1.0, [0.9]), (1, 0))


class CoarseKeys(unittest.TestCase):
    def test_names_numbers_and_strings_are_coarse(self):
        keys = coarse_keys.coarse_keys("if total > 3:  # note\n    print('x', total)\n")
        self.assertEqual(keys, ["if", "IDENT", ">", "NUMBER", ":", "IDENT", "(", "STRING", ",", "IDENT", ")"])

    def test_jaccard_ignores_names_and_layout(self):
        first = coarse_keys.ngrams(coarse_keys.coarse_keys("a = b + c\nd = a * 2\n"))
        second = coarse_keys.ngrams(coarse_keys.coarse_keys("x=y+z\n\n\nw=x*2  # twice\n"))
        self.assertEqual(coarse_keys.jaccard(first, second), 1.0)
        self.assertEqual(coarse_keys.jaccard(set(), set()), 0.0)


def document(pairs, summary, options=None):
    return {"kind": "tessil-compare", "pairs": pairs, "summary": summary, "options": options or {}}


class CompareDocument(unittest.TestCase):
    def test_the_ranking_figure_is_the_one_the_pairs_carry(self):
        new = document([{"a": "x", "b": "y", "similarity": 0.7, "model_score": 0.9}], {})
        old = document([{"a": "x", "b": "y", "score": 0.9}], {})
        empty = document([], {}, {"min_similarity": None})
        self.assertEqual(compare_document.ranking_figure(new), "similarity")
        self.assertEqual(compare_document.ranking_figure(old), "score")
        self.assertEqual(compare_document.ranking_figure(empty), "similarity")

    def test_unlisted_pairs_are_zero_only_when_the_document_says_so(self):
        pairs = [{"a": "x", "b": "y", "similarity": 0.7}, {"a": "x", "b": "z", "similarity": 0.2}]
        figure, figures = compare_document.pair_figures(document(pairs, {"pairs": 3, "pairs_sharing_code": 2}))
        self.assertEqual(figure, "similarity")
        self.assertEqual(figures, {frozenset("xy"): 0.7, frozenset("xz"): 0.2})
        faults = [
            document(pairs, {"pairs": 3, "pairs_sharing_code": 3}),  # a sharing pair left out
            document([{"a": "x", "b": "y", "score": 0.1}], {"pairs_scored": 3}),  # a scored pair left out
            document([{"a": "x", "b": "y", "similarity": 0.1}, {"a": "x", "b": "z", "similarity": 0.5}], {"pairs": 2}),
            document([{"a": "x", "similarity": 0.1}], {"pairs": 1}),
            document([{"a": "x", "b": "y", "model_score": 0.1}], {"pairs": 1}),
            {"kind": "tessil-compare", "summary": {}},
        ]
        for broken in faults:
            with self.subTest(document=broken):
                with self.assertRaises(compare_document.DocumentError):
                    compare_document.pair_figures(broken)

    def test_a_threshold_is_required(self):
        with self.assertRaises(compare_document.DocumentError):
            compare_document.threshold(document([], {"pairs": 0}))
        self.assertEqual(compare_document.threshold(document([], {"threshold": 0.5})), 0.5)


class ClassroomLabels(unittest.TestCase):
    def test_copies_pair_with_their_source_and_nothing_else_that_shares_an_origin(self):
        S = classroom_folders.Submission
        room = classroom_folders.Classroom(
            "aoc-2000-01",
            "puzzle",
            None,
            [
                S("s1", classroom_folders.INDEPENDENT),
                S("s2", classroom_folders.INDEPENDENT),
                S("s3", classroom_folders.INDEPENDENT),
                S("c1", classroom_folders.COPY, "rename", "s1"),
                S("c2", classroom_folders.COPY, "layout", "s1"),
                S("c3", classroom_folders.COPY, "partial", "s2", own="s3"),
            ],
            [],
        )
        cases = {
            ("c1", "s1"): ("positive", "rename"),
            ("s1", "c2"): ("positive", "layout"),
            ("c3", "s2"): ("positive", "partial"),
            ("c3", "s3"): ("ignored", None),
            ("c1", "c2"): ("ignored", None),
            ("c1", "c3"): ("negative", None),
            ("s1", "s2"): ("negative", None),
            ("c1", "s2"): ("negative", None),
        }
        for (a, b), expected in cases.items():
            with self.subTest(pair=(a, b)):
                self.assertEqual(room.label(a, b), expected)

    def test_forced_names_are_those_most_solutions_define(self):
        texts = ["def leap(y):\n    pass\n\n\ndef helper():\n    pass\n", "def leap(year):\n    return 1\n", "x = 1\n"]
        self.assertEqual(classroom_folders.forced_names(texts), {"leap"})
        stub = classroom_folders.stub(texts, {"leap"})
        self.assertIn("def leap(", stub)
        self.assertIn("pass", stub)


class PlantedFolder(unittest.TestCase):
    def test_every_plant_is_in_the_folder_and_parses(self):
        def program(n, functions):
            return "".join(f"def f{n}_{i}(x):\n    y = x * {i}\n    return y + {n}\n\n\n" for i in range(functions))

        solutions = [
            same_task.Solution(f"aoc-2000-{n:02d}", "puzzle", f"a{n}", program(n, 120 if n == 0 else 8), "p.py", "o/r")
            for n in range(30)
        ]
        texts, plants = planted_folder.build(solutions, random.Random(2), count=20)
        self.assertEqual(len(texts), 20)
        self.assertEqual([p.kind for p in plants], ["middle block", "appended half"] + list(disguise.LEVELS))
        block = plants[0]
        self.assertGreaterEqual(block.lines, 290)
        self.assertLessEqual(block.lines, 310)
        pasted = [line for line in texts[block.target].splitlines() if line.startswith("def f0_")]
        self.assertGreaterEqual(len(pasted) * 5, block.lines - 5)  # five lines a function
        for plant in plants:
            self.assertIn(plant.source, texts)
            self.assertIn(plant.target, texts)
            self.assertNotEqual(plant.source, plant.target)
        self.assertEqual(len({p.target for p in plants} | {p.source for p in plants}), 2 * len(plants))


if __name__ == "__main__":
    unittest.main()
