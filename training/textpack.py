"""The text pack: many UTF-8 sources in one file, read by the C++ tools.

Layout (little-endian): magic b"TSLTXT01", u64 count, then per text a u32
byte length and the bytes.
"""
import struct

MAGIC = b"TSLTXT01"


def write_pack(path, texts):
    """Writes `texts` (bytes) in order."""
    with open(path, "wb") as out:
        out.write(MAGIC)
        out.write(struct.pack("<Q", len(texts)))
        for text in texts:
            out.write(struct.pack("<I", len(text)))
            out.write(text)


def read_pack(path):
    """The texts of a pack, as a list of bytes."""
    with open(path, "rb") as src:
        data = src.read()
    if data[:8] != MAGIC:
        raise ValueError(f"{path}: not a text pack")
    (count,) = struct.unpack_from("<Q", data, 8)
    texts, offset = [], 16
    for _ in range(count):
        (length,) = struct.unpack_from("<I", data, offset)
        offset += 4
        texts.append(data[offset : offset + length])
        offset += length
    if offset != len(data):
        raise ValueError(f"{path}: {len(data) - offset} trailing bytes")
    return texts


class TextTable:
    """Interns texts so each distinct source is stored and encoded once."""

    def __init__(self):
        self.texts = []
        self._index = {}

    def add(self, text):
        index = self._index.get(text)
        if index is None:
            index = len(self.texts)
            self._index[text] = index
            self.texts.append(text)
        return index
