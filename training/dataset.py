"""The encoded corpus and its pairs: what tessil_encode_texts and make_pairs wrote."""
import json
import os

import numpy as np
import torch

import model as e10


class Encoded:
    """Sequences of one text pack, memory-mapped: ids [N, 1024] u8, counts [N] u64."""

    def __init__(self, prefix):
        self.ids = np.fromfile(prefix + ".ids", dtype=np.uint8).reshape(-1, e10.SEQUENCE_LENGTH)
        self.counts = np.fromfile(prefix + ".counts", dtype="<u8").astype(np.int64)
        self.keys = np.fromfile(prefix + ".keys", dtype="<u4")
        self.key_offsets = np.fromfile(prefix + ".key_offsets", dtype="<u8").astype(np.int64)

    def batch(self, indexes):
        """(ids, mask) tensors cropped to the longest retained sequence among `indexes`."""
        retained = np.minimum(self.counts[indexes], e10.SEQUENCE_LENGTH)
        length = int(max(3, retained.max()))
        ids = torch.from_numpy(self.ids[indexes, :length].astype(np.int64))
        mask = torch.from_numpy(e10.window_mask(self.counts[indexes], length))
        return ids, mask

    def key_stream(self, index):
        return self.keys[self.key_offsets[index] : self.key_offsets[index + 1]]


def load_pairs(directory):
    pairs = dict(np.load(os.path.join(directory, "pairs.npz")))
    with open(os.path.join(directory, "kinds.json")) as src:
        names = json.load(src)
    return pairs, names


def length_batches(encoded, a, b, batch_size, rng):
    """Batches of pair positions grouped by length, so short pairs are not padded
    to 1024; the grouping and the batch order are shuffled by `rng`."""
    length = np.maximum(np.minimum(encoded.counts[a], 1024), np.minimum(encoded.counts[b], 1024))
    order = rng.permutation(len(a))
    order = order[np.argsort(length[order] // 32, kind="stable")]
    batches = [order[i : i + batch_size] for i in range(0, len(order), batch_size)]
    return [batches[i] for i in rng.permutation(len(batches))]


@torch.no_grad()
def logits_of(network, encoded, a, b, batch_size=512):
    """Float32 logits of pairs (a[i], b[i]) in order."""
    network.eval()
    out = np.empty(len(a), dtype=np.float32)
    order = np.argsort(np.maximum(encoded.counts[a], encoded.counts[b]), kind="stable")
    for start in range(0, len(order), batch_size):
        chunk = order[start : start + batch_size]
        ids_a, mask_a = encoded.batch(a[chunk])
        ids_b, mask_b = encoded.batch(b[chunk])
        length = max(ids_a.shape[1], ids_b.shape[1])
        ids_a, mask_a = pad(ids_a, mask_a, length)
        ids_b, mask_b = pad(ids_b, mask_b, length)
        out[chunk] = network(ids_a, mask_a, ids_b, mask_b).numpy()
    return out


def pad(ids, mask, length):
    """Extends a cropped batch with padding slots and invalid windows."""
    extra = length - ids.shape[1]
    if extra == 0:
        return ids, mask
    return (torch.nn.functional.pad(ids, (0, extra)), torch.nn.functional.pad(mask, (0, extra)))
