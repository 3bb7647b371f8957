#!/usr/bin/python3
"""Checks `tessil tokens` against Python 3.11's tokenize module.

Runs `tessil tokens` on every .py file under the given roots and compares each
token's class, byte range and key with what tokenize gives for the same text.
The grammars differ on purpose in a few places, which are normalised away:

- tokenize's layout tokens (NEWLINE, NL, INDENT, DEDENT, COMMENT, ENDMARKER)
  have no counterpart: the scanner skips layout;
- the backslash that continues a line is an `Other` token of the scanner and
  no token of tokenize's;
- tokenize's OP is the scanner's Operator or Delimiter, told apart by the
  delimiter table; NAME is Keyword or Identifier by keyword.kwlist.

Files over 65536 bytes or not in UTF-8 are refused by `tessil tokens` and
skipped here, as are files tokenize itself cannot finish (they are not Python
3.11). Everything else must agree token for token, apart from two explained
differences (a decimal with leading zeros such as Python 2's "0377" is one
Number here; tokenize's pattern misses some identifier characters that Python
itself accepts), after which the comparison resumes. The first unexplained
disagreement of each file is printed. Exit status 0 when every compared file agrees.

  /usr/bin/python3 tools/compare_tokenize.py --tessil build/bin/tessil /usr/lib/python3.11
"""

import argparse
import io
import json
import keyword
import os
import subprocess
import sys
import tokenize
from concurrent.futures import ThreadPoolExecutor

MAX_SOURCE_BYTES = 65536
# tokenize of other versions cuts differently (3.12 splits f-strings).
EXIT_WRONG_PYTHON = 77
LAYOUT = {tokenize.NEWLINE, tokenize.NL, tokenize.INDENT, tokenize.DEDENT, tokenize.COMMENT, tokenize.ENDMARKER}
DELIMITERS = {"(", ")", "[", "]", "{", "}", ",", ":", ".", ";", "..."}


def python_class(tok):
    """The scanner's class and key for one tokenize token."""
    if tok.type == tokenize.NAME:
        if keyword.iskeyword(tok.string):
            return "Keyword", tok.string
        return "Identifier", "IDENT"
    if tok.type == tokenize.NUMBER:
        return "Number", "NUMBER"
    if tok.type == tokenize.STRING:
        return "String", "STRING"
    if tok.type == tokenize.OP:
        return ("Delimiter" if tok.string in DELIMITERS else "Operator"), tok.string
    return "Other", tok.string


def line_offsets(text):
    """Byte offset of each physical line, split as tokenize reads them."""
    offsets = [0]
    for line in io.StringIO(text, newline="").readlines():
        offsets.append(offsets[-1] + len(line.encode("utf-8")))
    return offsets, io.StringIO(text, newline="").readlines()


def python_tokens(text):
    """(class, start, end, key) for every tokenize token the scanner shares."""
    offsets, lines = line_offsets(text)

    def byte_offset(row, col):
        # tokenize counts columns in characters of the decoded line.
        if row - 1 >= len(lines):
            return offsets[-1]
        return offsets[row - 1] + len(lines[row - 1][:col].encode("utf-8"))

    result = []
    readline = io.StringIO(text, newline="").readline
    for tok in tokenize.generate_tokens(readline):
        if tok.type in LAYOUT:
            continue
        if tok.type == tokenize.ERRORTOKEN and tok.string.isspace():
            continue
        start = byte_offset(*tok.start)
        end = byte_offset(*tok.end)
        token_class, key = python_class(tok)
        result.append((token_class, start, end, key))
    return result


def tessil_tokens(tessil, path):
    run = subprocess.run([tessil, "tokens", path], capture_output=True)
    if run.returncode != 0:
        return None, run.stderr.decode("utf-8", "replace").strip()
    tokens = []
    for line in run.stdout.decode("utf-8").splitlines():
        member = json.loads(line)
        tokens.append((member["class"], member["start"], member["end"], member["key"]))
    return tokens, None


def normalise_scanner(tokens, text_bytes):
    """Drops what tokenize has no token for: continuation backslashes."""
    kept = []
    for token in tokens:
        token_class, start, end, key = token
        if token_class == "Other" and key == "\\" and text_bytes[end : end + 1] in (b"\n", b"\r"):
            continue
        kept.append(token)
    return kept, len(tokens) - len(kept)


def compare_file(tessil, path):
    """('compared', tokens, explained differences), ('mismatch', tokens, detail)
    or ('skipped', reason, detail)."""
    with open(path, "rb") as f:
        data = f.read(MAX_SOURCE_BYTES + 1)
    if len(data) > MAX_SOURCE_BYTES:
        return "skipped", "over 65536 bytes", None
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return "skipped", "not UTF-8", None
    try:
        expected = python_tokens(text)
    except (tokenize.TokenError, SyntaxError) as error:
        return "skipped", "tokenize fails", f"{type(error).__name__}: {error}"
    actual, error = tessil_tokens(tessil, path)
    if actual is None:
        return "mismatch", 0, f"tessil refused the file: {error}"
    actual, continuations = normalise_scanner(actual, data)
    kind, agreed, detail = compare_streams(actual, expected, data)
    if kind == "compared":
        detail = detail + ["continuation backslash"] * continuations
    return kind, agreed, detail


def explain(ours, theirs, data):
    """Why two tokens at one place differ where the grammars differ, or None."""
    if ours[1] != theirs[1] or ours[0] != theirs[0]:
        return None
    text = data[ours[1] : ours[2]].decode("utf-8")
    if ours[0] == "Number" and ours[2] > theirs[2] and len(text) > 1 and text[0] == "0" and text[1].isdigit():
        # "0377": the scanner accepts leading zeros, tokenize stops after "0".
        return "decimal with leading zeros"
    if ours[0] == "Identifier" and ours[2] > theirs[2]:
        following = data[theirs[2] : ours[2]].decode("utf-8")[0]
        if not following.isascii() and ("a" + following).isidentifier():
            # tokenize's \w misses some XID_Continue characters that Python's
            # own tokenizer (and str.isidentifier) accept.
            return "identifier character tokenize misses"
    return None


def compare_streams(actual, expected, data):
    """Walks both streams; past an explained difference both resume at the
    first token that starts after it."""
    ours_at = theirs_at = agreed = 0
    explained = []
    while ours_at < len(actual) and theirs_at < len(expected):
        ours, theirs = actual[ours_at], expected[theirs_at]
        if ours == theirs:
            agreed += 1
            ours_at += 1
            theirs_at += 1
            continue
        reason = explain(ours, theirs, data)
        if reason is None:
            context = data[max(0, min(ours[1], theirs[1]) - 20) : max(ours[2], theirs[2]) + 20]
            return "mismatch", agreed, f"token {ours_at}: tessil {ours}, tokenize {theirs}, near {context!r}"
        explained.append(f"{reason} at byte {ours[1]}")
        resume = max(ours[2], theirs[2])
        while ours_at < len(actual) and actual[ours_at][1] < resume:
            ours_at += 1
        while theirs_at < len(expected) and expected[theirs_at][1] < resume:
            theirs_at += 1
    if ours_at < len(actual) or theirs_at < len(expected):
        side = "tessil" if ours_at < len(actual) else "tokenize"
        extra = actual[ours_at] if ours_at < len(actual) else expected[theirs_at]
        return "mismatch", agreed, f"{side} has more tokens, next {extra}"
    return "compared", agreed, explained


def python_files(roots):
    for root in roots:
        if os.path.isfile(root):
            yield root
            continue
        for directory, subdirectories, names in os.walk(root):
            subdirectories.sort()
            for name in sorted(names):
                if name.endswith(".py"):
                    yield os.path.join(directory, name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--tessil", required=True, help="path of the tessil program")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--show-skipped", action="store_true", help="list files tokenize cannot finish")
    parser.add_argument("roots", nargs="+", help="files or directories of Python sources")
    args = parser.parse_args()
    if sys.version_info[:2] != (3, 11):
        print(f"needs Python 3.11's tokenize, this is {sys.version.split()[0]}", file=sys.stderr)
        return EXIT_WRONG_PYTHON

    files = list(python_files(args.roots))
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        outcomes = list(pool.map(lambda path: (path, compare_file(args.tessil, path)), files))

    agreeing = tokens = mismatching = 0
    differences = {}
    skipped = {}
    for path, (kind, value, detail) in outcomes:
        if kind == "compared":
            agreeing += 1
            tokens += value
            for note in detail:
                reason = note.split(" at byte ")[0]
                if reason != "continuation backslash":
                    print(f"explained {path}: {note}")
                differences[reason] = differences.get(reason, 0) + 1
        elif kind == "mismatch":
            mismatching += 1
            tokens += value
            print(f"MISMATCH {path}: {detail}")
        else:
            skipped[value] = skipped.get(value, 0) + 1
            if args.show_skipped and detail:
                print(f"skipped {path}: {detail}")
    compared = agreeing + mismatching
    print(f"files found {len(files)}, compared {compared}, agreeing {agreeing}, mismatching {mismatching}")
    for reason, count in sorted(skipped.items()):
        print(f"files skipped ({reason}): {count}")
    for reason, count in sorted(differences.items()):
        print(f"explained grammar differences ({reason}): {count}")
    print(f"tokens agreeing {tokens} (up to the first unexplained disagreement of each file)")
    return 0 if mismatching == 0 and compared > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
