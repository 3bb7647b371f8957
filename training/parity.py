#!/usr/bin/python3
"""Checks that the engine, loading the exported files through its real load
path, scores held-out pairs as PyTorch does (float32) within 1e-5."""
import argparse
import json
import os

import numpy as np
import torch

import dataset
import engine_scores
import model as e10
from pair_kinds import TEST

PARITY_TOLERANCE = 1e-5


def reference_network(weights):
    network = e10.E10()
    network.load(
        [weights[name] for name in ("embedding", "kernel", "convolution_bias", "output_weights", "output_bias")]
    )
    return network


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True)
    parser.add_argument("--weights", required=True)
    parser.add_argument("--artifact", required=True)
    parser.add_argument("--vocabulary", required=True)
    parser.add_argument("--tools", required=True)
    parser.add_argument("--pairs", type=int, default=3000, help="test pairs to compare")
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--out", required=True, help="parity report JSON")
    args = parser.parse_args()
    torch.set_num_threads(args.threads)

    weights = np.load(args.weights)
    encoded = dataset.Encoded(os.path.join(args.data, "texts"))
    pairs, _ = dataset.load_pairs(args.data)
    rows = np.flatnonzero(pairs["split"] == TEST)[: args.pairs]
    a, b = pairs["a"][rows], pairs["b"][rows]
    torch_logits = dataset.logits_of(reference_network(weights), encoded, a, b)
    torch_scores = torch.sigmoid(torch.from_numpy(torch_logits)).numpy().astype(np.float64)
    engine_logits, engine_scores_, info = engine_scores.score_pairs(
        args.tools,
        args.artifact,
        args.vocabulary,
        os.path.join(args.data, "texts.bin"),
        a,
        b,
        os.path.join(args.data, "parity"),
        args.threads,
    )
    score_diff = float(np.max(np.abs(engine_scores_ - torch_scores)))
    logit_diff = float(np.max(np.abs(engine_logits.astype(np.float64) - torch_logits)))
    report = {
        "pairs": int(len(rows)),
        "max_abs_score_difference": score_diff,
        "max_abs_logit_difference": logit_diff,
        "tolerance": PARITY_TOLERANCE,
        "threshold_matches": info["threshold"] == float(weights["threshold"]),
        **info,
    }
    with open(args.out, "w") as out:
        json.dump(report, out, indent=1)
    print(
        f"parity: {len(rows)} pairs, max |score engine - torch| {score_diff:.3g}, "
        f"max |logit difference| {logit_diff:.3g}",
        flush=True,
    )
    if not (score_diff <= PARITY_TOLERANCE and report["threshold_matches"]):
        raise SystemExit("parity: the engine and PyTorch disagree beyond the tolerance")


if __name__ == "__main__":
    main()
