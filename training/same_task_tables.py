"""The same-task figures as Markdown lines: disguised copies against independent
solutions of the same task, per kind of task, per disguise level and per length
bucket, for the model beside the 3- and 5-gram Jaccard baselines, each at its
own threshold."""
import numpy as np

import metrics
from evaluation_tables import BUCKETS, bucket_span, in_bucket

SCORERS = (("model", "scores"), ("3-gram", "j3"), ("5-gram", "j5"))
# Targets on validation, each kind of task on its own.
TARGET_AUC, TARGET_FALSE_ALARMS, TARGET_RECALL = 0.995, 0.002, 0.95
# False-alarm bounds of the operating curve.
CURVE_SHARES = (0.0005, 0.001, 0.002, 0.005, 0.01)


class SameTaskSet:
    """One split's same-task pairs: scored pairs with each row's kind of task and
    disguise level (codes into `task_kinds` and `levels`)."""

    def __init__(self, pairs, task_kind, disguise, task_kinds, levels):
        self.pairs, self.task_kind, self.disguise = pairs, task_kind, disguise
        self.task_kinds, self.levels = task_kinds, levels

    def kinds(self):
        """(code, name) of the kinds of task present."""
        return [(code, self.task_kinds[code]) for code in np.unique(self.task_kind)]

    def figures(self, subset, column, threshold):
        """(AUC, false-alarm share, recall) of one scorer on a subset."""
        labels, values = self.pairs.labels[subset], getattr(self.pairs, column)[subset]
        auc = metrics.roc_auc(labels, values) if labels.any() and not labels.all() else float("nan")
        return auc, metrics.false_alarm_share(values[~labels], threshold), recall(values[labels], threshold)


def recall(positive_scores, threshold):
    return float(np.mean(positive_scores >= threshold)) if len(positive_scores) else float("nan")


def share(value):
    return "-" if np.isnan(value) else f"{100 * value:.2f} %"


def fraction(value):
    return "-" if np.isnan(value) else f"{value:.4f}"


def counts(data, subset):
    labels = data.pairs.labels[subset]
    return f"{labels.sum()} / {(~labels).sum()}"


def kind_table(data, thresholds):
    lines = [
        "| kind | copies / independent | "
        + " | ".join(f"{name} AUC" for name, _ in SCORERS)
        + " | "
        + " | ".join(f"{name} false alarms" for name, _ in SCORERS)
        + " | "
        + " | ".join(f"{name} recall" for name, _ in SCORERS)
        + " |",
        "|---" * (2 + 3 * len(SCORERS)) + "|",
    ]
    for code, name in data.kinds():
        subset = data.task_kind == code
        found = [data.figures(subset, column, thresholds[column]) for _, column in SCORERS]
        lines.append(
            f"| {name}s | {counts(data, subset)} | "
            + " | ".join(fraction(f[0]) for f in found)
            + " | "
            + " | ".join(share(f[1]) for f in found)
            + " | "
            + " | ".join(fraction(f[2]) for f in found)
            + " |"
        )
    return lines + [""]


def level_table(data, thresholds):
    """Recall of each disguise level at each scorer's threshold."""
    lines = [
        "| kind | disguise | copies | " + " | ".join(f"{name} recall" for name, _ in SCORERS) + " |",
        "|---" * (3 + len(SCORERS)) + "|",
    ]
    for code, name in data.kinds():
        for level in np.unique(data.disguise[(data.task_kind == code) & data.pairs.labels]):
            subset = (data.task_kind == code) & (data.disguise == level) & data.pairs.labels
            cells = [recall(getattr(data.pairs, column)[subset], thresholds[column]) for _, column in SCORERS]
            lines.append(
                f"| {name}s | {data.levels[level]} | {subset.sum()} | " + " | ".join(fraction(c) for c in cells) + " |"
            )
    return lines + [""]


def bucket_table(data, thresholds):
    """AUC, false alarms and recall of the model (and the baselines' AUC) per length bucket."""
    lines = [
        "| kind | tokens | copies / independent | model AUC | 3-gram AUC | 5-gram AUC | model false alarms "
        "| model recall |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for code, name in data.kinds():
        for low, high in BUCKETS:
            subset = (data.task_kind == code) & in_bucket(data.pairs, low, high)
            if not subset.any():
                continue
            aucs = [data.figures(subset, column, thresholds[column])[0] for _, column in SCORERS]
            _, alarms, found = data.figures(subset, "scores", thresholds["scores"])
            lines.append(
                f"| {name}s | {bucket_span(low, high)} | {counts(data, subset)} | "
                + " | ".join(fraction(a) for a in aucs)
                + f" | {share(alarms)} | {fraction(found)} |"
            )
    return lines + [""]


def curve_table(data):
    """The model's operating curve on this split: recall of disguised copies at the cut
    that bounds this split's own false alarms at each share, per kind of task."""
    lines = [
        "| kind | " + " | ".join(f"recall at {100 * s:g} % false alarms" for s in CURVE_SHARES) + " |",
        "|---" * (1 + len(CURVE_SHARES)) + "|",
    ]
    for code, name in data.kinds():
        subset = data.task_kind == code
        labels, values = data.pairs.labels[subset], data.pairs.scores[subset]
        cells = [recall(values[labels], metrics.bounded_false_alarm_cut(values[~labels], s)) for s in CURVE_SHARES]
        lines.append(f"| {name}s | " + " | ".join(fraction(c) for c in cells) + " |")
    return lines + [""]


def targets(data, threshold):
    """Each kind's targets met or missed at the model's threshold."""
    lines = [
        f"Against the targets (AUC at least {TARGET_AUC}, at most {100 * TARGET_FALSE_ALARMS:g} % of independent "
        f"pairs at or above the threshold, recall of disguised copies at least {TARGET_RECALL}):\n"
    ]
    for code, name in data.kinds():
        auc, alarms, found = data.figures(data.task_kind == code, "scores", threshold)
        verdicts = [
            f"AUC {auc:.4f} {'met' if auc >= TARGET_AUC else 'missed'}",
            f"false alarms {share(alarms)} {'met' if alarms <= TARGET_FALSE_ALARMS else 'missed'}",
            f"recall {found:.4f} {'met' if found >= TARGET_RECALL else 'missed'}",
        ]
        lines.append(f"- {name}s: " + "; ".join(verdicts) + ".")
    return lines + [""]


def same_task_tables(data, thresholds, with_targets):
    """Every table of one split's same-task set; `thresholds` by score column."""
    lines = kind_table(data, thresholds)
    lines.append("Recall of disguised copies at each scorer's threshold, per disguise level:\n")
    lines += level_table(data, thresholds)
    lines.append("By the longer side's token count:\n")
    lines += bucket_table(data, thresholds)
    lines.append(
        "The model's operating curve on this set: recall of disguised copies at the cut that keeps this set's own "
        "independent pairs at or below each false-alarm share (not a threshold that ships):\n"
    )
    lines += curve_table(data)
    if with_targets:
        lines += targets(data, thresholds["scores"])
    return lines
