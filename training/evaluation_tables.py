"""The statistics of scored pair sets as Markdown lines: AUC and accuracy of the
model beside the 3- and 5-gram Jaccard baselines, per set and per length bucket."""
import numpy as np

import metrics

TABLE_HEAD = (
    "| pairs | positives / negatives | model AUC | model accuracy | 3-gram AUC | 3-gram accuracy "
    "| 5-gram AUC | 5-gram accuracy |\n|---|---|---|---|---|---|---|---|"
)
# Token counts of the longer side: [low, high) per bucket.
BUCKETS = [(0, 30), (30, 80), (80, 200), (200, 1025), (1025, 1 << 62)]


def score_columns(data, thresholds):
    """(scores, threshold) of the model and both baselines, in table order."""
    return ((data.scores, thresholds["model"]), (data.j3, thresholds["j3"]), (data.j5, thresholds["j5"]))


def row(name, subset, data, thresholds):
    """One table row: counts, then AUC and accuracy of the model and both baselines."""
    labels = data.labels[subset]
    cells = [name, f"{labels.sum()} / {(~labels).sum()}"]
    for values, threshold in score_columns(data, thresholds):
        cells.append(f"{metrics.roc_auc(labels, values[subset]):.4f}")
        cells.append(f"{metrics.accuracy(labels, values[subset], threshold):.4f}")
    return "| " + " | ".join(cells) + " |"


def auc_triplet(data, subset):
    """(model, 3-gram, 5-gram) AUC of the subset, or None without both labels."""
    labels = data.labels[subset]
    if labels.all() or not labels.any():
        return None
    return tuple(metrics.roc_auc(labels, v[subset]) for v in (data.scores, data.j3, data.j5))


def bucket_span(low, high):
    return f"{low}-{high - 1}" if high < 1 << 61 else f">= {low}"


def in_bucket(data, low, high):
    return (data.tokens >= low) & (data.tokens < high)


def clone_set_tables(sets, data, thresholds):
    """The table of a test-like set of clones, its length buckets, and each target
    (the model's AUC at least the 5-gram baseline's) met or missed."""
    lines = [TABLE_HEAD]
    lines += [row(title, subset, data, thresholds) for title, subset in sets]
    lines.append("")
    lines.append(
        "AUC by the longer side's token count (model / 3-gram / 5-gram). Very short functions give few "
        "windows to pool; sources over 1024 tokens keep only their first and last 512.\n"
    )
    lines.append(
        "| set | tokens | positives / negatives | model AUC | 3-gram AUC | 5-gram AUC |\n|---|---|---|---|---|---|"
    )
    for title, subset in sets:
        for low, high in BUCKETS:
            part = subset & in_bucket(data, low, high)
            result = auc_triplet(data, part)
            if result is None:
                continue
            lines.append(
                f"| {title} | {bucket_span(low, high)} | {data.labels[part].sum()} / {(~data.labels[part]).sum()} | "
                + " | ".join(f"{v:.4f}" for v in result)
                + " |"
            )
    lines.append("")
    lines.append("Against the target (model AUC at least the 5-gram baseline's):\n")
    for title, subset in sets:
        model_auc, _, j5_auc = auc_triplet(data, subset)
        verdict = "met" if model_auc >= j5_auc else "missed"
        lines.append(
            f"- {title}: model {model_auc:.4f}, 5-gram {j5_auc:.4f}: {verdict}, margin " f"{model_auc - j5_auc:+.4f}."
        )
    lines.append("")
    return lines


def everything(data):
    return np.ones(len(data.labels), bool)
