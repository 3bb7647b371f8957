"""The E10 network in PyTorch, laid out exactly as the artifact stores it.

embedding [128, 16] (row 0, the padding id, held at zero) -> convolution
[32, 16, 3] with bias [32] over the valid windows -> rectifier -> max-pool
from +0 over the valid windows only -> |A - B| -> output weights [1, 32] and
bias [1] -> logit. Invalid windows are zeroed before the max; since the
rectifier's output is >= 0 this equals the engine's pooling that starts at +0.

The output weights are trained as -softplus(v), so each is <= 0 by
construction: the logit is the bias minus a weighted L1 distance between the
two encodings, identical encodings score highest, and any difference can
only lower the score.
"""
import numpy as np
import torch
from torch import nn

SEQUENCE_LENGTH = 1024
WINDOWS = 1022
HEAD = 512


def window_mask(counts, length=SEQUENCE_LENGTH):
    """[N, length - 2] float32: window w is valid when w + 3 <= min(n, 1024) and,
    for a truncated source (n > 1024), w is neither 510 nor 511."""
    counts = np.asarray(counts, dtype=np.int64)
    retained = np.minimum(counts, SEQUENCE_LENGTH)
    windows = np.arange(length - 2)[None, :]
    mask = windows + 3 <= retained[:, None]
    seam = (counts[:, None] > SEQUENCE_LENGTH) & ((windows == HEAD - 2) | (windows == HEAD - 1))
    return (mask & ~seam).astype(np.float32)


class E10(nn.Module):
    def __init__(self):
        super().__init__()
        self.embedding = nn.Embedding(128, 16, padding_idx=0)  # [128, 16], row t = token id t
        self.conv = nn.Conv1d(16, 32, 3)  # weight [32, 16, 3] = filter, channel, tap
        # Softplus of -2.25 is about 0.1: every filter starts with a small negative weight.
        self.out_raw = nn.Parameter(torch.empty(1, 32).uniform_(-2.75, -1.75))
        self.out_bias = nn.Parameter(torch.zeros(1))
        self.fixed_output_weights = None

    def output_weights(self):
        """[1, 32], every value <= 0; exported weights loaded by `load` are used as they are."""
        if self.fixed_output_weights is not None:
            return self.fixed_output_weights
        return -nn.functional.softplus(self.out_raw)

    def load(self, tensors):
        """Takes the five payload tensors (numpy float32), exactly as stored."""
        with torch.no_grad():
            for parameter, value in zip(
                (self.embedding.weight, self.conv.weight, self.conv.bias, self.out_bias),
                (tensors[0], tensors[1], tensors[2], tensors[4]),
            ):
                parameter.copy_(torch.from_numpy(np.asarray(value, np.float32)))
        self.fixed_output_weights = torch.from_numpy(np.asarray(tensors[3], np.float32).reshape(1, 32))

    def encode(self, ids, mask, softness=0.0):
        """ids [N, L] int64, mask [N, L - 2] -> pooled features [N, 32]. With a
        softness above 0 (training only) the max becomes the softmax(h / softness)
        weighted mean of the valid windows and the +0 the pooling starts from, so
        every window near the maximum gets a gradient; it tends to the max as the
        softness goes to 0."""
        x = self.embedding(ids).transpose(1, 2)  # [N, 16, L]
        h = torch.relu(self.conv(x)) * mask[:, None]  # [N, 32, L - 2], invalid windows 0
        if softness <= 0:
            return h.amax(dim=2)
        start = torch.zeros_like(h[:, :, :1])
        values = torch.cat([start, h], 2)
        valid = torch.cat([torch.ones_like(mask[:, :1]), mask], 1)[:, None] > 0
        weights = torch.softmax((values / softness).masked_fill(~valid, float("-inf")), 2)
        return (weights * values).sum(2)

    def forward(self, ids_a, mask_a, ids_b, mask_b):
        """The logit of each pair; both sides go through one encoder call."""
        pooled = self.encode(torch.cat([ids_a, ids_b]), torch.cat([mask_a, mask_b]))
        a, b = pooled[: len(ids_a)], pooled[len(ids_a) :]
        return self.head(a, b)

    def head(self, a, b):
        """Logits of encodings a [N, 32] and b [N, 32]; broadcasts, so a[:, None] and
        b[None] give the logit of every a against every b."""
        return ((a - b).abs() * self.output_weights()[0]).sum(-1) + self.out_bias[0]

    def tensors(self):
        """The five tensors in payload order, as float32 numpy arrays."""
        return [
            t.detach().numpy().astype(np.float32)
            for t in (self.embedding.weight, self.conv.weight, self.conv.bias, self.output_weights(), self.out_bias)
        ]
