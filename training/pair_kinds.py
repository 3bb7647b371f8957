"""The numbering of the pairs' split and kind columns, shared by the scripts that
write them (make_pairs.py, clones.py, version_history.py) and those that read
them (train.py, evaluate.py, parity.py, set_bounds.py). Codes are stored in
pairs.npz, so a list only ever grows at its end."""

# pairs.npz's split column: the index into SPLITS.
SPLITS = ["train", "val", "test"]
TRAIN, VALIDATION, TEST = range(3)

# A clone set's kinds (clones.py, and version_history.py's rows): a version pair
# and the length-matched negatives it is ranked against.
CLONE_KINDS = [
    "function_positive",
    "function_negative_other_module",
    "function_negative_same_file",
    "file_positive",
    "file_negative_other_module",
]
FUNCTION_POSITIVE, FUNCTION_OTHER, FUNCTION_SAME, FILE_POSITIVE, FILE_OTHER = range(5)
# Training's nearest negatives of the version history, after the test-like kinds.
FUNCTION_OTHER_NEAR, FUNCTION_SAME_NEAR, FILE_OTHER_NEAR = range(5, 8)
CLONE_POSITIVES = (FUNCTION_POSITIVE, FILE_POSITIVE)

# The training pairs' kinds (make_pairs.py): pairs.npz's kind column is the index.
KINDS = [
    "pos_edit_function",
    "pos_edit_file",
    "pos_real_function",
    "pos_real_file",
    "neg_random",
    "neg_length_other",
    "neg_length_same",
    "neg_real",
    "pos_history_function",
    "neg_history_function_other",
    "neg_history_function_same",
    "pos_history_file",
    "neg_history_file_other",
    "neg_history_function_other_near",
    "neg_history_function_same_near",
    "neg_history_file_other_near",
    "neg_same_task",
    "pos_disguised",
]
# The training kind of each of version_history's row kinds.
HISTORY_KINDS = {
    FUNCTION_POSITIVE: "pos_history_function",
    FUNCTION_OTHER: "neg_history_function_other",
    FUNCTION_SAME: "neg_history_function_same",
    FILE_POSITIVE: "pos_history_file",
    FILE_OTHER: "neg_history_file_other",
    FUNCTION_OTHER_NEAR: "neg_history_function_other_near",
    FUNCTION_SAME_NEAR: "neg_history_function_same_near",
    FILE_OTHER_NEAR: "neg_history_file_other_near",
}

# pairs.npz's task_kind and disguise columns name, for a same-task row, the kind
# of its task and the level of its disguised copy: 1 + the index into the
# corpus's kinds and the generator's levels (kinds.json lists both), 0 elsewhere.
NOT_SAME_TASK = 0
