"""The pairs' files as make_pairs.py writes them and dataset.load_pairs reads them:
texts.bin (every distinct source once), pairs.npz (a, b, label, kind, split, raw,
task_kind and disguise per pair) and kinds.json (the names of the codes)."""
import json
import os

import numpy as np

import textpack
from pair_kinds import KINDS, SPLITS

COLUMNS = ("a", "b", "label", "kind", "split", "raw", "task_kind", "disguise")


def empty_columns():
    return {name: [] for name in COLUMNS}


def write(directory, table, columns, task_kinds, disguise_levels):
    """Writes the text table and the row columns; `task_kinds` and `disguise_levels`
    are the names of those columns' codes, code 0 meaning no same-task row."""
    textpack.write_pack(os.path.join(directory, "texts.bin"), table.texts)
    np.savez(
        os.path.join(directory, "pairs.npz"),
        a=np.array(columns["a"], np.int32),
        b=np.array(columns["b"], np.int32),
        **{name: np.array(columns[name], np.uint8) for name in COLUMNS[2:]},
    )
    with open(os.path.join(directory, "kinds.json"), "w") as out:
        json.dump({"kinds": KINDS, "splits": SPLITS, "task_kinds": task_kinds, "disguise_levels": disguise_levels}, out)
