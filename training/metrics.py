"""Ranking and decision metrics, and the token n-gram Jaccard baselines."""
import numpy as np


def roc_auc(labels, scores):
    """Area under the ROC curve: the probability that a positive outranks a
    negative, ties counted half (Mann-Whitney with average ranks)."""
    labels = np.asarray(labels).astype(bool)
    scores = np.asarray(scores, dtype=np.float64)
    positives, negatives = labels.sum(), (~labels).sum()
    if positives == 0 or negatives == 0:
        return float("nan")
    order = np.argsort(scores, kind="stable")
    sorted_scores = scores[order]
    ranks = np.empty(len(scores))
    start = 0
    while start < len(scores):
        stop = start
        while stop + 1 < len(scores) and sorted_scores[stop + 1] == sorted_scores[start]:
            stop += 1
        ranks[order[start : stop + 1]] = (start + stop) / 2 + 1
        start = stop + 1
    return float((ranks[labels].sum() - positives * (positives + 1) / 2) / (positives * negatives))


def accuracy(labels, scores, threshold):
    """Share of pairs classified right, "Similar" being score >= threshold."""
    return float(np.mean((np.asarray(scores) >= threshold) == np.asarray(labels).astype(bool)))


def balanced_accuracy(labels, scores, threshold):
    labels = np.asarray(labels).astype(bool)
    predicted = np.asarray(scores) >= threshold
    return float((predicted[labels].mean() + (~predicted[~labels]).mean()) / 2)


def best_threshold(labels, scores):
    """The float32 threshold that maximises balanced accuracy: the midpoint
    (rounded to float32) between the two neighbouring distinct scores where
    the best cut lies. Ties go to the lowest such cut."""
    labels = np.asarray(labels).astype(bool)
    scores = np.asarray(scores, dtype=np.float32)
    distinct = np.unique(scores)
    positives, negatives = labels.sum(), (~labels).sum()
    pos_sorted, neg_sorted = np.sort(scores[labels]), np.sort(scores[~labels])
    best, best_value = None, -1.0
    cuts = np.concatenate([[distinct[0]], (distinct[:-1].astype(np.float64) + distinct[1:]) / 2])
    for cut in cuts.astype(np.float32):
        tpr = 1 - np.searchsorted(pos_sorted, cut, side="left") / positives
        tnr = np.searchsorted(neg_sorted, cut, side="left") / negatives
        value = (tpr + tnr) / 2
        if value > best_value:
            best, best_value = float(cut), value
    return best, float(best_value)


def ngram_set(keys, n):
    if len(keys) < n:
        return {np.asarray(keys).astype("<u4").tobytes()} if len(keys) else set()
    view = np.lib.stride_tricks.sliding_window_view(np.asarray(keys), n)
    return set(map(bytes, view.astype("<u4")))


def jaccard(keys_a, keys_b, n):
    """|A & B| / |A | B| of the two sets of token n-grams (1 for two empty sets)."""
    a, b = ngram_set(keys_a, n), ngram_set(keys_b, n)
    if not a and not b:
        return 1.0
    return len(a & b) / len(a | b)


def bounded_false_alarm_cut(negative_scores, share):
    """The float32 cut at or above which at most `share` of the negatives score: the
    midpoint (rounded to float32) between the highest score that must fall below it
    and the next higher distinct score, so the cut is as low as the bound allows.
    Without negatives, 0."""
    scores = np.sort(np.asarray(negative_scores, dtype=np.float32))[::-1]
    allowed = int(np.floor(share * len(scores) + 1e-9))
    if allowed >= len(scores):
        return 0.0
    below = scores[allowed]  # the (allowed + 1)-th highest: it must score below the cut
    above = scores[scores > below]
    step_up = np.nextafter(below, np.float32(2))
    cut = np.float32((np.float64(below) + np.float64(above.min())) / 2) if len(above) else step_up
    return float(max(cut, step_up))


def false_alarm_share(negative_scores, threshold):
    """Share of the negatives at or above the threshold ("Similar")."""
    return float(np.mean(np.asarray(negative_scores) >= threshold)) if len(negative_scores) else float("nan")
