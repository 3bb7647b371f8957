#!/usr/bin/python3
"""Trains the E10 network on the encoded training pairs and picks the threshold.

BCE on the logit, optionally plus a ranking loss over in-batch negatives:
the encoder is shared, so every positive pair of a batch is also ranked
against every other second side of the batch (length-grouped, so they are
length-matched negatives for free). Adam with a cosine learning-rate decay,
optionally the average of the weights at the end of the last epochs; fixed
seeds and a fixed thread count, so the same inputs, seed and threads give
the same weights bit for bit. The decision threshold is chosen on the
validation split by threshold_rule.py.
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
import threshold_rule
from pair_kinds import TRAIN, VALIDATION


def training_rows(
    pairs, names, real_repeat, history_repeat=1, synthetic_share=1.0, seed=0, nearest_repeat=1, same_task_repeat=1
):
    """Rows of the training split, the library copies' version pairs and their negatives
    repeated `real_repeat` times (they are few but close to what users compare), the
    version history's test-like rows `history_repeat` times, its nearest negatives
    `nearest_repeat` times and the same-task rows `same_task_repeat` times.
    `synthetic_share` keeps that share of the synthetic rows, drawn by `seed`."""
    rows = np.flatnonzero(pairs["split"] == TRAIN)
    if synthetic_share < 1.0:
        synthetic = ~np.isin(
            pairs["kind"][rows],
            real_kinds(names) + history_kinds(names) + nearest_kinds(names) + same_task_kinds(names),
        )
        drawn = np.random.default_rng([seed, 1]).random(len(rows)) < synthetic_share
        rows = rows[~synthetic | drawn]
    real = np.isin(pairs["kind"][rows], real_kinds(names))
    history = np.isin(pairs["kind"][rows], history_kinds(names))
    nearest = np.isin(pairs["kind"][rows], nearest_kinds(names))
    same_task = np.isin(pairs["kind"][rows], same_task_kinds(names))
    return np.concatenate(
        [rows[~nearest] if nearest_repeat == 0 else rows]
        + [rows[real]] * (real_repeat - 1)
        + [rows[history]] * (history_repeat - 1)
        + [rows[nearest]] * max(0, nearest_repeat - 1)
        + [rows[same_task]] * max(0, same_task_repeat - 1)
    )


def same_task_kinds(names):
    """Two authors' solutions of one task, and disguised copies of one solution."""
    return [i for i, kind in enumerate(names["kinds"]) if kind in ("neg_same_task", "pos_disguised")]


def history_kinds(names):
    """The version history's test-like kinds: copies and their length-matched negatives."""
    return [i for i, kind in enumerate(names["kinds"]) if "_history_" in kind and not kind.endswith("_near")]


def nearest_kinds(names):
    """The version history's nearest negatives (by n-gram Jaccard)."""
    return [i for i, kind in enumerate(names["kinds"]) if "_history_" in kind and kind.endswith("_near")]


def real_kinds(names):
    return [i for i, kind in enumerate(names["kinds"]) if kind.startswith("pos_real") or kind == "neg_real"]


def in_batch_ranking_loss(network, encoded_a, encoded_b, labels, text_a, text_b):
    """Softmax cross-entropy of each positive pair's logit against the logits of
    its first side with every other second side of the batch. Rows sharing a text
    with the positive pair are left out: they may be copies of it."""
    positives = torch.nonzero(labels > 0.5).squeeze(1)
    if len(positives) == 0:
        return encoded_a.sum() * 0
    logits = network.head(encoded_a[positives][:, None], encoded_b[None])  # [P, N]
    texts = torch.stack([text_a, text_b], 1)  # [N, 2]
    mine = texts[positives]  # [P, 2]
    shared = (mine[:, None, :, None] == texts[None, :, None, :]).flatten(2).any(2)  # [P, N]
    own = torch.zeros_like(shared)
    own[torch.arange(len(positives)), positives] = True
    logits = logits.masked_fill(shared & ~own, float("-inf"))
    return torch.nn.functional.cross_entropy(logits, positives)


def change_weights(encoded, pairs, names, rows, strength):
    """[len(rows)] float32 row weights: a version-history copy weighs 1 + strength * (1 -
    its 5-gram Jaccard), so the pairs that changed most count most; every other row 1."""
    weights = np.ones(len(rows), np.float32)
    if not strength:
        return weights
    positive = np.flatnonzero(np.isin(pairs["kind"][rows], history_kinds(names)) & (pairs["label"][rows] == 1))
    for i in positive:
        similarity = metrics.jaccard(
            encoded.key_stream(pairs["a"][rows[i]]), encoded.key_stream(pairs["b"][rows[i]]), 5
        )
        weights[i] = 1 + strength * (1 - similarity)
    return weights


def pairwise_ranking_loss(logits, labels):
    """Mean softplus(negative logit - positive logit) over every positive and negative
    row of the batch: a smooth count of misordered pairs, so one minus the batch's AUC."""
    positive, negative = logits[labels > 0.5], logits[labels < 0.5]
    if len(positive) == 0 or len(negative) == 0:
        return logits.sum() * 0
    return torch.nn.functional.softplus(negative[None, :] - positive[:, None]).mean()


def hard_negative_weights(logits, labels, share, strength):
    """[batch] BCE weight factors: the negatives whose logits are in the top `share` of the
    batch's negatives weigh 1 + strength, every other row 1. The ones the network
    confuses most with copies are pushed down hardest."""
    factors = torch.ones_like(logits)
    negative = torch.nonzero(labels < 0.5).squeeze(1)
    count = int(round(share * len(negative)))
    if not strength or count == 0:
        return factors
    hardest = negative[torch.topk(logits.detach()[negative], count).indices]
    factors[hardest] = 1 + strength
    return factors


def ngram_hashes(keys, n):
    """Sorted distinct 64-bit hashes of the token n-grams of one key stream, as
    metrics.ngram_set counts them: a stream shorter than n is one n-gram of its own."""
    keys = np.asarray(keys).astype(np.uint64)
    if len(keys) == 0:
        return np.empty(0, np.uint64)
    view = keys[None, :] if len(keys) < n else np.lib.stride_tricks.sliding_window_view(keys, n)
    hashes = np.full(len(view), view.shape[1], np.uint64)
    with np.errstate(over="ignore"):  # wrapping arithmetic is the hash
        for column in range(view.shape[1]):
            hashes = hashes * np.uint64(0x100000001B3) + view[:, column] + np.uint64(1)
    return np.unique(hashes)


def cross_jaccard(sets_a, sets_b):
    """[len(sets_a), len(sets_b)] float32 Jaccard of every first side's n-gram hashes
    against every second side's; only the hashes found on both sides are laid out."""
    sizes_a = np.array([len(s) for s in sets_a], np.float32)
    sizes_b = np.array([len(s) for s in sets_b], np.float32)
    flat_a, flat_b = np.concatenate(sets_a), np.concatenate(sets_b)
    owners_a = np.repeat(np.arange(len(sets_a)), sizes_a.astype(np.int64))
    owners_b = np.repeat(np.arange(len(sets_b)), sizes_b.astype(np.int64))
    shared = np.intersect1d(flat_a, flat_b)
    inside_a, inside_b = np.isin(flat_a, shared), np.isin(flat_b, shared)
    dense_a = torch.zeros(len(sets_a), len(shared))
    dense_b = torch.zeros(len(sets_b), len(shared))
    dense_a[owners_a[inside_a], np.searchsorted(shared, flat_a[inside_a])] = 1
    dense_b[owners_b[inside_b], np.searchsorted(shared, flat_b[inside_b])] = 1
    common = (dense_a @ dense_b.T).numpy()
    union = sizes_a[:, None] + sizes_b[None, :] - common
    return np.where(union > 0, common / np.maximum(union, 1), 1).astype(np.float32)


def distillation_loss(logits, similarity, temperature):
    """Listwise cross-entropy of each row of in-batch logits [N, M] (first side i
    against every second side j) against softmax(similarity / temperature): the
    network's order of the batch's second sides is pulled towards the n-gram
    baseline's, negatives against negatives included."""
    target = torch.softmax(similarity / temperature, 1)
    return -(target * torch.log_softmax(logits, 1)).sum(1).mean()


def saturation_penalty(pooled, near=0.9, softness=0.05):
    """The soft share of the batch's sources [N, 32] on which a filter is within
    `near` of its batch maximum, averaged over the filters: a filter that peaks on
    nearly every source tells few of them apart. A filter silent on the whole
    batch counts as saturated, so silencing filters never lowers the penalty."""
    peak = pooled.detach().amax(0, keepdim=True)
    scale = (softness * peak).clamp_min(1e-6)
    share = torch.sigmoid((pooled - near * peak) / scale).mean(0)
    return torch.where(peak[0] > 0, share, torch.ones_like(share)).mean()


def length_weights(encoded, a, b, tokens, strength):
    """[len(a)] float32 row weights: 1 + strength for a pair whose longer side has at
    least `tokens` tokens, else 1: long sources are where the n-gram baseline leads."""
    longer = np.maximum(encoded.counts[a], encoded.counts[b])
    return (1 + strength * (longer >= tokens)).astype(np.float32)


def sketch_init(network, scale, bias):
    """Scales the convolution's initial kernel by `scale` and sets every filter's
    bias to `bias` times the spread of its initial responses, so each filter starts
    as a detector that fires on few trigrams, as a max-hash sketch does."""
    with torch.no_grad():
        network.conv.weight.mul_(scale)
        if bias:
            # The spread of a filter's responses to random trigrams of the initial embedding.
            spread = network.conv.weight.flatten(1).norm(dim=1) * network.embedding.weight[1:].std()
            network.conv.bias.copy_(bias * spread)


def dropped_head(network, a, b, rate):
    """The head's logits with each pair's filter differences dropped at `rate` and the
    rest scaled up to match, so the head cannot lean on any one filter."""
    keep = (torch.rand_like(a) >= rate).to(a.dtype) / (1 - rate)
    return ((a - b).abs() * keep * network.output_weights()[0]).sum(-1) + network.out_bias[0]


def average_into(network, snapshots):
    """Loads the mean of the parameter snapshots into the network."""
    with torch.no_grad():
        for name, parameter in network.named_parameters():
            parameter.copy_(torch.stack([snapshot[name] for snapshot in snapshots]).mean(0))


def train(network, encoded, pairs, names, args, log):
    train_rows = training_rows(
        pairs,
        names,
        args.real_repeat,
        args.history_repeat,
        args.synthetic_share,
        args.seed,
        args.nearest_repeat,
        args.same_task_repeat,
    )
    a, b = pairs["a"][train_rows], pairs["b"][train_rows]
    labels = torch.from_numpy(pairs["label"][train_rows].astype(np.float32))
    weights = change_weights(encoded, pairs, names, train_rows, args.change_weight)
    if args.long_weight:
        weights = weights * length_weights(encoded, a, b, args.long_tokens, args.long_weight)
    if args.same_task_weight != 1:
        weights = weights * np.where(
            np.isin(pairs["kind"][train_rows], same_task_kinds(names)), args.same_task_weight, 1
        )
        weights = weights.astype(np.float32)
    weights = torch.from_numpy(weights)
    gram_sets = {}

    def grams(index):
        if index not in gram_sets:
            gram_sets[index] = ngram_hashes(encoded.key_stream(index), args.distill_n)
        return gram_sets[index]

    if args.weight_decay:
        decayed = [network.embedding.weight, network.conv.weight]
        rest = [p for p in network.parameters() if all(p is not q for q in decayed)]
        optimiser = torch.optim.AdamW(
            [{"params": decayed, "weight_decay": args.weight_decay}, {"params": rest, "weight_decay": 0.0}], lr=args.lr
        )
    else:
        optimiser = torch.optim.Adam(network.parameters(), lr=args.lr)
    rng = np.random.default_rng(args.seed)
    epoch_batches = [dataset.length_batches(encoded, a, b, args.batch, rng) for _ in range(args.epochs)]
    total = sum(len(batches) for batches in epoch_batches)
    if args.max_steps:
        total = min(total, args.max_steps)
    soft_steps = args.soft_pool_share * total
    step, started = 0, time.time()
    snapshots = []
    text_a, text_b = torch.from_numpy(a.astype(np.int64)), torch.from_numpy(b.astype(np.int64))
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
            # The pooling's softness falls linearly to 0 over the first soft_steps steps.
            softness = args.soft_pool * max(0.0, 1 - step / soft_steps) if soft_steps else 0.0
            pooled = network.encode(torch.cat([ids_a, ids_b]), torch.cat([mask_a, mask_b]), softness)
            encoded_a, encoded_b = pooled[: len(batch)], pooled[len(batch) :]
            if args.feature_dropout:
                logits = dropped_head(network, encoded_a, encoded_b, args.feature_dropout)
            else:
                logits = network.head(encoded_a, encoded_b)
            row_weights = weights[batch]
            if args.hard_weight:
                row_weights = row_weights * hard_negative_weights(
                    logits, labels[batch], args.hard_share, args.hard_weight
                )
            loss = torch.nn.functional.binary_cross_entropy_with_logits(logits, labels[batch], row_weights)
            if args.pairwise_weight:
                loss = loss + args.pairwise_weight * pairwise_ranking_loss(logits, labels[batch])
            if args.rank_weight:
                loss = loss + args.rank_weight * in_batch_ranking_loss(
                    network, encoded_a, encoded_b, labels[batch], text_a[batch], text_b[batch]
                )
            if args.saturation_weight:
                loss = loss + args.saturation_weight * saturation_penalty(pooled)
            if args.distill_weight and length >= args.distill_tokens:  # length: the batch's longest side
                similarity = cross_jaccard([grams(i) for i in a[batch]], [grams(i) for i in b[batch]])
                cross = network.head(encoded_a[:, None], encoded_b[None])
                loss = loss + args.distill_weight * distillation_loss(
                    cross, torch.from_numpy(similarity), args.distill_temperature
                )
            optimiser.zero_grad()
            loss.backward()
            optimiser.step()
            losses.append(loss.item())
            step += 1
        last = step >= total or epoch + 1 == len(epoch_batches)
        if args.average_epochs and len(epoch_batches) - epoch <= args.average_epochs:
            snapshots.append({name: p.detach().clone() for name, p in network.named_parameters()})
            if last and len(snapshots) > 1:
                average_into(network, snapshots)
        log(
            f"train: epoch {epoch + 1}/{args.epochs} steps {step}/{total} loss {np.mean(losses):.4f} "
            + validation_line(validate(network, encoded, pairs, names, args.false_alarm_share))
            + (f", weights averaged over {len(snapshots)} epochs" if last and len(snapshots) > 1 else "")
            + f" ({time.time() - started:.0f} s)"
        )
        if last:
            break


# The version history's test-like sets: positives against one kind of negative.
HISTORY_SETS = (
    ("functions vs other project", "pos_history_function", "neg_history_function_other"),
    ("functions vs same file", "pos_history_function", "neg_history_function_same"),
    ("files vs other project", "pos_history_file", "neg_history_file_other"),
)


def validation_scores(network, encoded, pairs):
    """(rows, float32 scores) of the validation split."""
    rows = np.flatnonzero(pairs["split"] == VALIDATION)
    logits = dataset.logits_of(network, encoded, pairs["a"][rows], pairs["b"][rows])
    return rows, torch.sigmoid(torch.from_numpy(logits)).numpy()


def validate(network, encoded, pairs, names, false_alarm_share=threshold_rule.FALSE_ALARM_SHARE):
    """{name: value} on the validation split: AUC and best balanced accuracy of
    all its pairs, the AUC of the library copies' version pairs against all its
    negatives, the AUC of each version-history set, and per kind of task the AUC
    of disguised copies against independent same-task pairs and their recall at
    the threshold rule's cut."""
    rows, scores = validation_scores(network, encoded, pairs)
    labels, kinds = pairs["label"][rows], pairs["kind"][rows]
    _, balanced = metrics.best_threshold(labels, scores)
    real = (labels == 0) | np.isin(kinds, real_kinds(names))
    found = {
        "val auc": metrics.roc_auc(labels, scores),
        "balanced accuracy": balanced,
        "library copies auc": metrics.roc_auc(labels[real], scores[real]),
    }
    for title, positive, negative in HISTORY_SETS:
        if positive in names["kinds"]:
            subset = np.isin(kinds, [names["kinds"].index(positive), names["kinds"].index(negative)])
            if labels[subset].any() and not labels[subset].all():
                found[f"history {title} auc"] = metrics.roc_auc(labels[subset], scores[subset])
    if "task_kind" in pairs:
        found.update(same_task_figures(pairs, names, rows, scores, false_alarm_share))
    return found


def same_task_figures(pairs, names, rows, scores, false_alarm_share):
    """Per kind of task: disguised copies' AUC against independent same-task pairs, and
    their recall at the threshold rule's cut (one cut for every kind, as it ships)."""
    found = {}
    task_kinds = pairs["task_kind"][rows]
    disguised = pairs["kind"][rows] == names["kinds"].index("pos_disguised")
    threshold, _ = threshold_rule.choose(pairs, rows, scores, false_alarm_share)
    for code, negatives in threshold_rule.same_task_negatives(pairs, rows).items():
        positives = np.flatnonzero(disguised & (task_kinds == code))
        if not len(positives):
            continue
        title = names["task_kinds"][code]
        subset = np.concatenate([positives, negatives])
        found[f"same-task {title} auc"] = metrics.roc_auc(pairs["label"][rows][subset], scores[subset])
        found[f"{title} recall"] = float(np.mean(scores[positives] >= threshold))
    return found


def validation_line(found):
    return ", ".join(f"{name} {value:.4f}" for name, value in found.items())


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
    parser.add_argument(
        "--history-repeat", type=int, default=1, help="times each version-history row is seen per epoch"
    )
    parser.add_argument(
        "--nearest-repeat",
        type=int,
        default=1,
        help="times each of the version history's nearest negatives is seen per epoch (0: never)",
    )
    parser.add_argument("--same-task-repeat", type=int, default=1, help="times each same-task row is seen per epoch")
    parser.add_argument(
        "--same-task-weight", type=float, default=1.0, help="BCE weight of the same-task rows (1: as every row)"
    )
    parser.add_argument(
        "--false-alarm-share",
        type=float,
        default=threshold_rule.FALSE_ALARM_SHARE,
        help="the threshold rule's bound on validation same-task pairs called Similar",
    )
    parser.add_argument(
        "--rank-weight", type=float, default=0.0, help="weight of the in-batch ranking loss beside BCE (0: BCE alone)"
    )
    parser.add_argument(
        "--pairwise-weight",
        type=float,
        default=0.0,
        help="weight of the batch's pairwise ranking loss (positive vs negative rows) beside BCE",
    )
    parser.add_argument(
        "--change-weight",
        type=float,
        default=0.0,
        help="version-history copies weigh 1 + this x (1 - their 5-gram Jaccard)",
    )
    parser.add_argument(
        "--hard-weight",
        type=float,
        default=0.0,
        help="extra BCE weight of the batch's highest-scoring negatives (0: none)",
    )
    parser.add_argument(
        "--hard-share", type=float, default=0.25, help="share of the batch's negatives that --hard-weight applies to"
    )
    parser.add_argument(
        "--synthetic-share", type=float, default=1.0, help="share of the synthetic training rows kept (1: all)"
    )
    parser.add_argument(
        "--average-epochs",
        type=int,
        default=0,
        help="ship the mean of the weights at the end of the last N epochs (0 or 1: the last)",
    )
    parser.add_argument(
        "--distill-weight",
        type=float,
        default=0.0,
        help="weight of the listwise loss that orders every in-batch cross pair by n-gram Jaccard",
    )
    parser.add_argument("--distill-n", type=int, default=5, help="n of the Jaccard that --distill-weight follows")
    parser.add_argument(
        "--distill-tokens",
        type=int,
        default=0,
        help="--distill-weight only on batches whose longest side has at least this many tokens",
    )
    parser.add_argument(
        "--distill-temperature", type=float, default=0.1, help="temperature of the Jaccard targets of --distill-weight"
    )
    parser.add_argument(
        "--saturation-weight",
        type=float,
        default=0.0,
        help="weight of the penalty on the share of a batch's sources near each filter's maximum",
    )
    parser.add_argument(
        "--long-weight",
        type=float,
        default=0.0,
        help="pairs whose longer side has at least --long-tokens tokens weigh 1 + this",
    )
    parser.add_argument("--long-tokens", type=int, default=80)
    parser.add_argument(
        "--sketch-scale",
        type=float,
        default=1.0,
        help="initial convolution kernel scaled by this (1: the default initialisation)",
    )
    parser.add_argument(
        "--sketch-bias",
        type=float,
        default=0.0,
        help="initial filter bias in units of the spread of its initial responses (0: default)",
    )
    parser.add_argument(
        "--weight-decay",
        type=float,
        default=0.0,
        help="decoupled weight decay (AdamW) of the embedding and the kernel (0: Adam)",
    )
    parser.add_argument(
        "--feature-dropout",
        type=float,
        default=0.0,
        help="share of each training pair's filter differences dropped (0: none)",
    )
    parser.add_argument(
        "--soft-pool",
        type=float,
        default=0.0,
        help="initial softness of the max-pool in training, falling to 0 (hard max)",
    )
    parser.add_argument(
        "--soft-pool-share",
        type=float,
        default=0.5,
        help="share of the training steps over which --soft-pool falls to 0",
    )
    args = parser.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    torch.use_deterministic_algorithms(True)
    encoded = dataset.Encoded(os.path.join(args.data, "texts"))
    pairs, names = dataset.load_pairs(args.data)
    network = e10.E10()
    if args.sketch_scale != 1 or args.sketch_bias:
        sketch_init(network, args.sketch_scale, args.sketch_bias)

    history = []

    def log(line):
        history.append(line)
        print(line, flush=True)

    train(network, encoded, pairs, names, args, log)
    rows, scores = validation_scores(network, encoded, pairs)
    threshold, rule = threshold_rule.choose(pairs, rows, scores, args.false_alarm_share)
    tensors = network.tensors()
    if np.any(tensors[0][0] != 0):
        raise SystemExit("train: the padding row of the embedding is not zero")
    if not np.all(tensors[3] <= 0):
        raise SystemExit("train: an output weight is positive")
    np.savez(
        args.out,
        embedding=tensors[0],
        kernel=tensors[1],
        convolution_bias=tensors[2],
        output_weights=tensors[3],
        output_bias=tensors[4],
        threshold=np.float64(threshold),
    )
    log(f"train: threshold {threshold!r} ({rule})")
    with open(os.path.splitext(args.out)[0] + ".json", "w") as out:
        json.dump(
            {
                "config": vars(args),
                "train_pairs": int((pairs["split"] == TRAIN).sum()),
                "threshold_rule": rule,
                "log": history,
            },
            out,
            indent=1,
        )


if __name__ == "__main__":
    main()
