"""Pair sets scored by the engine on the exported files, beside the n-gram
Jaccard baselines: what evaluate.py's tables are computed from."""
import copy
import json
import os

import numpy as np

import dataset
import engine_scores
import metrics
import textpack


class PairSet:
    """Pairs with their labels, engine scores and baseline scores."""

    def __init__(self, encoded, a, b, labels, scores):
        self.encoded, self.a, self.b = encoded, a, b
        self.labels, self.scores = labels.astype(bool), scores
        self.j3 = np.array([metrics.jaccard(encoded.key_stream(x), encoded.key_stream(y), 3) for x, y in zip(a, b)])
        self.j5 = np.array([metrics.jaccard(encoded.key_stream(x), encoded.key_stream(y), 5) for x, y in zip(a, b)])
        self.tokens = np.maximum(encoded.counts[a], encoded.counts[b])

    def subset(self, chosen):
        """The pairs at the positions `chosen` (an index or mask array), scores kept."""
        part = copy.copy(self)
        for name in ("a", "b", "labels", "scores", "j3", "j5", "tokens"):
            setattr(part, name, getattr(self, name)[chosen])
        return part


class Scorer:
    """Scores pairs of a text pack with `Engine::analyse` on one artifact and vocabulary."""

    def __init__(self, tools, artifact, vocabulary, threads):
        self.tools, self.artifact, self.vocabulary, self.threads = tools, artifact, vocabulary, threads

    def pair_set(self, encoded, texts, a, b, labels, prefix):
        """(PairSet, the engine's load info) of the pairs (a[i], b[i]) of the pack `texts`."""
        _, scores, info = engine_scores.score_pairs(
            self.tools, self.artifact, self.vocabulary, texts, a, b, prefix, self.threads
        )
        return PairSet(encoded, a, b, labels, scores), info

    def logit_and_score(self, text_a, text_b, prefix):
        """(logit, score) of one pair of sources (bytes)."""
        textpack.write_pack(prefix + ".bin", [text_a, text_b])
        logits, scores, _ = engine_scores.score_pairs(
            self.tools, self.artifact, self.vocabulary, prefix + ".bin", [0], [1], prefix, 1
        )
        return float(logits[0]), float(scores[0])


def same_keys(encoded, x, y):
    return np.array_equal(encoded.key_stream(x), encoded.key_stream(y))


class CloneSet:
    """A clones.py set scored by the engine, keeping a version pair only when the
    engine's tokens of its two sides differ: the pairs with each row's kind, module
    and name."""

    def __init__(self, scorer, directory):
        encoded = dataset.Encoded(os.path.join(directory, "texts"))
        found = dict(np.load(os.path.join(directory, "pairs.npz")))
        with open(os.path.join(directory, "names.json")) as src:
            labels = json.load(src)
        kept = np.flatnonzero(
            [not (label and same_keys(encoded, x, y)) for x, y, label in zip(found["a"], found["b"], found["label"])]
        )
        self.pairs, _ = scorer.pair_set(
            encoded,
            os.path.join(directory, "texts.bin"),
            found["a"][kept],
            found["b"][kept],
            found["label"][kept],
            os.path.join(directory, "evaluate"),
        )
        self.kind = found["kind"][kept]
        self.module = [labels["module"][i] for i in kept]
        self.name = [labels["name"][i] for i in kept]
