"""A folder of 150 submissions with planted copies that a whole-file verdict
must not miss: a block of about 300 lines pasted into the middle of another
file, half a file appended to another, and one disguised copy per level."""

import ast
import dataclasses

import disguise


@dataclasses.dataclass(frozen=True)
class Plant:
    kind: str  # "middle block", "appended half" or a disguise level
    source: str  # submission names
    target: str
    lines: int  # lines copied


def statements(text):
    """(first line, last line) of each top-level statement, 1-based."""
    body = ast.parse(text).body
    return [(n.lineno - (len(n.decorator_list) if hasattr(n, "decorator_list") else 0), n.end_lineno) for n in body]


def run_of_lines(text, wanted, rng):
    """Whole top-level statements, consecutive, with about `wanted` lines (from a random start)."""
    spans = statements(text)
    lines = text.splitlines(keepends=True)
    best = None
    for start in range(len(spans)):
        end = start
        while end < len(spans) and spans[end][1] - spans[start][0] + 1 < wanted:
            end += 1
        end = min(end, len(spans) - 1)
        size = spans[end][1] - spans[start][0] + 1
        key = (abs(size - wanted), rng.random())
        if best is None or key < best[0]:
            best = (key, start, end)
    _, start, end = best
    return "".join(lines[spans[start][0] - 1 : spans[end][1]])


def insert_in_middle(text, block):
    spans = statements(text)
    lines = text.splitlines(keepends=True)
    cut = spans[len(spans) // 2][0] - 1 if spans else len(lines)
    return "".join(lines[:cut]) + "\n" + block + "\n" + "".join(lines[cut:])


def build(solutions, rng, count=150):
    """({submission name: text}, [Plant]) from solutions of many tasks."""
    longest = sorted(solutions, key=lambda s: (-len(s.text.splitlines()), s.task, s.author))
    block_source = longest[0]
    rest = [s for s in solutions if s is not block_source]
    rng.shuffle(rest)
    chosen = [block_source] + rest[: count - 1]
    names = [f"student-{i:03d}" for i in range(len(chosen))]
    rng.shuffle(names)
    texts = {name: s.text for name, s in zip(names, chosen)}
    plants = []
    source, others = names[0], names[1:]
    block = run_of_lines(texts[source], 300, rng)
    target = others[0]
    texts[target] = insert_in_middle(texts[target], block)
    plants.append(Plant("middle block", source, target, block.count("\n")))
    half_source, half_target = others[1], others[2]
    half = run_of_lines(texts[half_source], len(texts[half_source].splitlines()) // 2, rng)
    texts[half_target] = texts[half_target].rstrip("\n") + "\n\n\n" + half
    plants.append(Plant("appended half", half_source, half_target, half.count("\n")))
    free = others[3:]
    for i, level in enumerate(disguise.LEVELS):
        copied, own = free[2 * i], free[2 * i + 1]
        own_text = texts[own] if level == disguise.PARTIAL else None
        texts[own] = disguise.disguise(texts[copied], level, rng, own=own_text)
        plants.append(Plant(level, copied, own, texts[own].count("\n")))
    for text in texts.values():
        ast.parse(text)
    return texts, plants
