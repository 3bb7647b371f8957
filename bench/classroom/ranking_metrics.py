"""How well a figure ranks planted copies above independent pairs. Ties are
counted as a random order among the tied would place them on average."""

import bisect
import collections


def auc(positives, negatives):
    """Probability that a random positive outranks a random negative (ties: half)."""
    if not positives or not negatives:
        return float("nan")
    ordered = sorted(negatives)
    wins = 0.0
    for value in positives:
        below = bisect.bisect_left(ordered, value)
        tied = bisect.bisect_right(ordered, value) - below
        wins += below + tied / 2
    return wins / (len(positives) * len(negatives))


def precision_at_k(positives, negatives, k=None):
    """Expected share of positives among the k highest (k: the number of positives)."""
    k = len(positives) if k is None else k
    if k == 0:
        return float("nan")
    pos, neg = collections.Counter(positives), collections.Counter(negatives)
    taken, found = 0, 0.0
    for value in sorted(set(pos) | set(neg), reverse=True):
        p, n = pos[value], neg[value]
        room = k - taken
        if p + n <= room:
            taken += p + n
            found += p
        else:
            found += p * room / (p + n)
            taken = k
        if taken >= k:
            break
    return found / k


def rank(value, others):
    """1 + the number of `others` strictly above `value`, and how many tie with it."""
    above = sum(1 for v in others if v > value)
    tied = sum(1 for v in others if v == value)
    return above + 1, tied
