"""Trains the E10 network on the encoded training pairs and picks the threshold.

BCE on the logit, Adam with a cosine learning-rate decay, fixed seeds and a
fixed thread count, so the same inputs, seed and threads give the same
weights bit for bit. The decision threshold is the float32 score cut that
maximises balanced accuracy on the validation split.
"""
import argparse
import json
import math
import os
import time

import numpy as np
import torch

import dataset
import metrics
import model as e10


def training_rows(pairs, names, real_repeat):
    """Rows of the training split, the real version pairs and their negatives repeated
    `real_repeat` times: they are few but the closest to what users compare."""
    rows = np.flatnonzero(pairs["split"] == 0)
    real = np.isin(pairs["kind"][rows], real_kinds(names))
    return np.concatenate([rows] + [rows[real]] * (real_repeat - 1))


def real_kinds(names):
    return [i for i, kind in enumerate(names["kinds"]) if kind.startswith("pos_real") or kind == "neg_real"]


def train(network, encoded, pairs, names, args, log):
    train_rows = training_rows(pairs, names, args.real_repeat)
    a, b = pairs["a"][train_rows], pairs["b"][train_rows]
    labels = torch.from_numpy(pairs["label"][train_rows].astype(np.float32))
    optimiser = torch.optim.Adam(network.parameters(), lr=args.lr)
    rng = np.random.default_rng(args.seed)
    epoch_batches = [dataset.length_batches(encoded, a, b, args.batch, rng) for _ in range(args.epochs)]
    total = sum(len(batches) for batches in epoch_batches)
    if args.max_steps:
        total = min(total, args.max_steps)
    step, started = 0, time.time()
    for epoch, batches in enumerate(epoch_batches):
        network.train()
        losses = []
        for batch in batches:
            if step >= total:
                break
            for group in optimiser.param_groups:  # cosine decay to 5% of the rate
                group["lr"] = args.lr * (0.05 + 0.95 * 0.5 * (1 + math.cos(math.pi * step / total)))
            ids_a, mask_a = encoded.batch(a[batch])
            ids_b, mask_b = encoded.batch(b[batch])
            length = max(ids_a.shape[1], ids_b.shape[1])
            ids_a, mask_a = dataset.pad(ids_a, mask_a, length)
            ids_b, mask_b = dataset.pad(ids_b, mask_b, length)
            logits = network(ids_a, mask_a, ids_b, mask_b)
            loss = torch.nn.functional.binary_cross_entropy_with_logits(logits, labels[batch])
            optimiser.zero_grad()
            loss.backward()
            optimiser.step()
            losses.append(loss.item())
            step += 1
        val_auc, val_balanced, val_real_auc = validate(network, encoded, pairs, names)
        log(f"train: epoch {epoch + 1}/{args.epochs} steps {step}/{total} loss {np.mean(losses):.4f} "
            f"val auc {val_auc:.4f} balanced accuracy {val_balanced:.4f} real version pairs auc "
            f"{val_real_auc:.4f} ({time.time() - started:.0f} s)")
        if step >= total:
            break


def validate(network, encoded, pairs, names):
    """AUC and best balanced accuracy on the validation split, and the AUC of its
    real version pairs against all its negatives."""
    rows = np.flatnonzero(pairs["split"] == 1)
    logits = dataset.logits_of(network, encoded, pairs["a"][rows], pairs["b"][rows])
    scores = torch.sigmoid(torch.from_numpy(logits)).numpy()
    labels = pairs["label"][rows]
    _, balanced = metrics.best_threshold(labels, scores)
    real = (labels == 0) | np.isin(pairs["kind"][rows], real_kinds(names))
    return metrics.roc_auc(labels, scores), balanced, metrics.roc_auc(labels[real], scores[real])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--data", required=True, help="directory of pairs.npz and the encoded texts")
    parser.add_argument("--out", required=True, help="weights .npz to write")
    parser.add_argument("--epochs", type=int, default=6)
    parser.add_argument("--batch", type=int, default=128)
    parser.add_argument("--lr", type=float, default=0.03)
    parser.add_argument("--seed", type=int, default=10)
    parser.add_argument("--threads", type=int, default=2)
    parser.add_argument("--real-repeat", type=int, default=1, help="times each real version pair is seen per epoch")
    parser.add_argument("--max-steps", type=int, default=0, help="stop after this many steps (0: all)")
    args = parser.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    torch.use_deterministic_algorithms(True)
    encoded = dataset.Encoded(os.path.join(args.data, "texts"))
    pairs, names = dataset.load_pairs(args.data)
    network = e10.E10()

    history = []

    def log(line):
        history.append(line)
        print(line, flush=True)

    train(network, encoded, pairs, names, args, log)
    rows = np.flatnonzero(pairs["split"] == 1)
    logits = dataset.logits_of(network, encoded, pairs["a"][rows], pairs["b"][rows])
    scores = torch.sigmoid(torch.from_numpy(logits)).numpy()
    threshold, balanced = metrics.best_threshold(pairs["label"][rows], scores)
    tensors = network.tensors()
    if np.any(tensors[0][0] != 0):
        raise SystemExit("train: the padding row of the embedding is not zero")
    np.savez(args.out, embedding=tensors[0], kernel=tensors[1], convolution_bias=tensors[2],
             output_weights=tensors[3], output_bias=tensors[4], threshold=np.float64(threshold))
    log(f"train: threshold {threshold!r} (balanced accuracy {balanced:.4f} on validation)")
    with open(os.path.splitext(args.out)[0] + ".json", "w") as out:
        json.dump({"config": vars(args), "train_pairs": int((pairs["split"] == 0).sum()), "log": history}, out,
                  indent=1)


if __name__ == "__main__":
    main()
