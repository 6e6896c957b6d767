"""mousestat's text read back: the environment of a run, a note as it
reads, the rows of one input, and the table of a comparison, its columns
found where its headings begin."""

import os
import re


def text_env(**variables):
    """The environment of a run whose text is that of an 80-column terminal
    in a locale that is not UTF-8, whatever the test's own, with
    variables set on it."""
    env = {key: value for key, value in os.environ.items()
           if key not in ("COLUMNS", "LC_ALL", "LC_CTYPE", "LANG")}
    env["LC_ALL"] = "C"
    env.update(variables)
    return env


def flat(text):
    """text with each run of spaces and line ends as one space: a note as
    it reads, whatever the width it was wrapped to."""
    return " ".join(text.split())


def rows_of(text):
    """The labelled rows of one input's summary, {label: value}: a row is a
    line of two spaces, its label, two spaces or more and its value; the
    lines under it indented further hold the rest of its value. The
    histogram's lines are no rows."""
    rows = {}
    label = None
    for line in text.split("intervals by length")[0].split("\n"):
        if re.match(r"  \S", line):
            cells = re.split(r"\s{2,}", line.strip(), maxsplit=1)
            label = cells[0] if len(cells) == 2 else None
            if label is not None:
                rows.setdefault(label, cells[1])
        elif label is not None and re.match(r"   +\S", line):
            if rows[label] is not None:
                rows[label] += " " + line.strip()
        else:
            label = None
    return rows


def table_of(text):
    """The table of a comparison: (headings, {label: [value, ...]}). Its
    columns begin where the headings of its first line begin (so no
    heading's first line may hold two spaces together); a row's further
    lines have no label. A heading is given as its pieces joined by
    nothing, a value by spaces, as the pieces of a word broken at a
    column's end cannot be told from two words."""
    lines = text.split("\n\n")[0].split("\n")
    starts = [m.start() for m in re.finditer(r"(?:^|(?<=  ))\S", lines[0])]

    def cells(line):
        ends = starts[1:] + [None]
        return [line[start:end].strip() for start, end in zip(starts, ends)]

    heading_pieces = [[] for _ in starts]
    rows = {}
    label = None
    for line in lines:
        head = line[:starts[0]].strip()
        if head:
            label = head
            rows[label] = [[] for _ in starts]
        for k, cell in enumerate(cells(line)):
            if cell:
                (rows[label][k] if label else heading_pieces[k]).append(cell)
    headings = ["".join(pieces) for pieces in heading_pieces]
    return headings, {key: [" ".join(v) for v in values] for key, values in rows.items()}
