"""The decision threshold, chosen on the validation split: the lowest cut at which,
in each kind of task on its own (puzzles, exercises), at most FALSE_ALARM_SHARE
of the independent same-task pairs (two authors' solutions of one task) score
"Similar". It bounds false accusations, the error a teacher cannot afford, and
leaves every copy above it called a copy. Without same-task pairs (a run
without the corpus), the cut with the best balanced accuracy of all pairs."""
import numpy as np

import metrics
from pair_kinds import KINDS, NOT_SAME_TASK

FALSE_ALARM_SHARE = 0.002


def same_task_negatives(pairs, rows):
    """{task kind code: the positions in `rows` of its independent same-task pairs}."""
    negative = (pairs["kind"][rows] == KINDS.index("neg_same_task")) & (pairs["task_kind"][rows] != NOT_SAME_TASK)
    codes = np.unique(pairs["task_kind"][rows][negative])
    return {int(code): np.flatnonzero(negative & (pairs["task_kind"][rows] == code)) for code in codes}


def choose(pairs, rows, scores, share=FALSE_ALARM_SHARE):
    """(threshold, what it was chosen by) for the validation `rows` and their `scores`."""
    groups = same_task_negatives(pairs, rows) if "task_kind" in pairs else {}
    if not groups:
        threshold, balanced = metrics.best_threshold(pairs["label"][rows], scores)
        return threshold, f"best balanced accuracy {balanced:.4f} on validation"
    cuts = {code: metrics.bounded_false_alarm_cut(scores[at], share) for code, at in groups.items()}
    return max(cuts.values()), (
        f"the lowest cut at which at most {100 * share:g} % of the validation split's independent same-task pairs "
        "score at or above it, in each kind of task on its own"
    )
