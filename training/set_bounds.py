#!/usr/bin/python3
"""What scores built on n-gram sets reach on the validation version history.

The network pools windows of 3 tokens by their maximum, so a source's encoding
is a function of its set of token 3-grams alone. This prints, for each
version-history set of the validation split, the AUC of plain and IDF-weighted
3-gram Jaccard (the weights from the training split's texts) and of MinHash
estimates with k hashes, the size of a sketch of k values, beside 5-gram
Jaccard, on whole sources and on what the window keeps of them (the first and
last 512 tokens of a longer one), and the model's AUC when weights are given. A diagnostic for choosing
what to try: `make model` does not run it.
"""
import argparse
from collections import Counter

import numpy as np
import torch

import dataset
import metrics
import model as e10
import parity
import train
from pair_kinds import TRAIN, VALIDATION

SKETCH_SIZES = (32, 128)


def retained_ngram_hashes(keys, n):
    """The n-gram hashes of what the network sees of a source: all of it up to 1024
    tokens, else its first and last 512, no n-gram across the join."""
    if len(keys) <= e10.SEQUENCE_LENGTH:
        return train.ngram_hashes(keys, n)
    return np.union1d(train.ngram_hashes(keys[: e10.HEAD], n), train.ngram_hashes(keys[-e10.HEAD :], n))


def weighted_jaccard(a, b, weight):
    """Sum of weight(g) over the n-grams of both sorted hash sets a and b, over that of
    either (1 for two empty sets)."""
    union = np.union1d(a, b)
    if len(union) == 0:
        return 1.0
    total = sum(weight(g) for g in union.tolist())
    return sum(weight(g) for g in np.intersect1d(a, b).tolist()) / total if total > 0 else 1.0


def minhash(hashes, salts):
    """[len(salts)] uint64: the minimum of each salted re-hash of the n-gram hashes."""
    if len(hashes) == 0:
        return np.full(len(salts), np.iinfo(np.uint64).max, np.uint64)
    with np.errstate(over="ignore"):  # wrapping arithmetic is the hash
        mixed = (hashes[None, :] ^ salts[:, None]) * np.uint64(0x9E3779B97F4A7C15)
        mixed ^= mixed >> np.uint64(29)
        mixed = mixed * np.uint64(0xBF58476D1CE4E5B9)
    return mixed.min(1)


def minhash_similarity(sketch_a, sketch_b):
    """The share of the k hashes whose minimum the two sources share: an estimate of
    their Jaccard with a standard error of about sqrt(J (1 - J) / k)."""
    return float(np.mean(sketch_a == sketch_b))


def idf_weights(encoded, texts):
    """log((N + 1) / (df + 1)) of every 3-gram over the N texts; unseen 3-grams weigh most."""
    frequency = Counter()
    for text in texts:
        frequency.update(train.ngram_hashes(encoded.key_stream(text), 3).tolist())
    count = len(texts)
    return lambda gram: float(np.log((count + 1) / (frequency.get(gram, 0) + 1)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="directory of pairs.npz and the encoded texts")
    parser.add_argument("--weights", help="a train.py weights .npz to score beside the n-gram sets")
    parser.add_argument("--idf-texts", type=int, default=40000, help="training texts drawn for the IDF weights")
    parser.add_argument("--seed", type=int, default=2)
    args = parser.parse_args()

    torch.set_num_threads(2)
    network = parity.reference_network(np.load(args.weights)) if args.weights else None
    encoded = dataset.Encoded(f"{args.data}/texts")
    pairs, names = dataset.load_pairs(args.data)
    rng = np.random.default_rng(args.seed)
    training_texts = np.unique(
        np.concatenate([pairs["a"][pairs["split"] == TRAIN], pairs["b"][pairs["split"] == TRAIN]])
    )
    weight = idf_weights(encoded, rng.choice(training_texts, min(args.idf_texts, len(training_texts)), replace=False))
    salts = rng.integers(0, 2**63, max(SKETCH_SIZES), dtype=np.uint64)
    kinds = names["kinds"]
    columns = (
        ["3-gram", "IDF 3-gram"]
        + [f"MinHash-{k} 3-gram" for k in SKETCH_SIZES]
        + ["5-gram"]
        + [f"MinHash-{k} 5-gram" for k in SKETCH_SIZES]
        + ["5-gram in the window"]
        + (["model"] if args.weights else [])
    )
    print("| set | " + " | ".join(columns) + " |")
    print("|---" * (len(columns) + 1) + "|")
    for title, positive, negative in train.HISTORY_SETS:
        rows = np.flatnonzero(
            (pairs["split"] == VALIDATION) & np.isin(pairs["kind"], [kinds.index(positive), kinds.index(negative)])
        )
        labels = pairs["label"][rows]
        scores = {column: [] for column in columns}
        for row in rows:
            keys_a, keys_b = encoded.key_stream(pairs["a"][row]), encoded.key_stream(pairs["b"][row])
            for n in (3, 5):
                a, b = train.ngram_hashes(keys_a, n), train.ngram_hashes(keys_b, n)
                scores[f"{n}-gram"].append(weighted_jaccard(a, b, lambda gram: 1.0))
                if n == 3:
                    scores["IDF 3-gram"].append(weighted_jaccard(a, b, weight))
                sketch_a, sketch_b = minhash(a, salts), minhash(b, salts)
                for k in SKETCH_SIZES:
                    scores[f"MinHash-{k} {n}-gram"].append(minhash_similarity(sketch_a[:k], sketch_b[:k]))
            scores["5-gram in the window"].append(
                weighted_jaccard(retained_ngram_hashes(keys_a, 5), retained_ngram_hashes(keys_b, 5), lambda gram: 1.0)
            )
        if args.weights:
            scores["model"] = dataset.logits_of(network, encoded, pairs["a"][rows], pairs["b"][rows])
        print(
            f"| {title} | " + " | ".join(f"{metrics.roc_auc(labels, scores[c]):.4f}" for c in columns) + " |",
            flush=True,
        )


if __name__ == "__main__":
    main()
