"""5-gram Jaccard similarity of coarse keys, the reference figure beside
`tessil compare`: a text's Python tokens with comments, newlines and
indentation dropped, every name that is not a keyword replaced by IDENT,
numbers by NUMBER and strings by STRING (as the corpus' PROVENANCE defines
them)."""

import io
import keyword
import tokenize

DROPPED = frozenset(
    {
        tokenize.COMMENT,
        tokenize.NL,
        tokenize.NEWLINE,
        tokenize.INDENT,
        tokenize.DEDENT,
        tokenize.ENCODING,
        tokenize.ENDMARKER,
    }
)


def coarse_keys(text):
    """The coarse keys of `text`; a text the tokenizer rejects gives the keys up to the fault."""
    keys = []
    try:
        for token in tokenize.generate_tokens(io.StringIO(text).readline):
            if token.type in DROPPED:
                continue
            if token.type == tokenize.NAME:
                keys.append(token.string if keyword.iskeyword(token.string) else "IDENT")
            elif token.type == tokenize.NUMBER:
                keys.append("NUMBER")
            elif token.type == tokenize.STRING:
                keys.append("STRING")
            else:
                keys.append(token.string)
    except (tokenize.TokenError, IndentationError, SyntaxError):
        pass
    return keys


def ngrams(keys, n=5):
    return {tuple(keys[i : i + n]) for i in range(len(keys) - n + 1)}


def jaccard(first, second):
    """|A ∩ B| / |A ∪ B| of two sets; 0 when both are empty."""
    union = len(first | second)
    return len(first & second) / union if union else 0.0
