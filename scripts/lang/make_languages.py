#!/usr/bin/env python3
r"""Generates the shipped language files and their flags in data/LANGUAGE.

The English table in src/lang/EnglishTexts.cpp is the source of truth.  Each
language has a table scripts/lang/<code>.txt.  Every translation is given
without the blanks at either end and without the leading "!! " marker: those
are copied from the English text, so concatenated messages keep their pieces.
Lines of the table (tab-separated; "#" starts a comment line):

  N<TAB>text            entry N, and every entry with the same English text
  =English<TAB>text     any entry (or bracketed message body) with that text
  [Tag]<TAB>Tag         the "[Tag] " prefix of table messages
  re:REGEX<TAB>text     an English text matching REGEX as a whole: \1 is group 1
                        as it stands, {t1} is group 1 translated by these rules;
                        the first pattern that matches is used

Entries listed in keep.txt keep their English text.

Usage: make_languages.py [--check]   (--check: fail when a file would change)
"""
import re
import struct
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
HERE = Path(__file__).resolve().parent
OUT = ROOT / "data" / "LANGUAGE"
PILCROW = "\u00b6"
MARKER = "!! "

# English.lng holds the built-in texts unchanged: without it the options
# dialog would offer no way back to English once another language is chosen.
LANGUAGES = {
    "en": ("English", [(255, 255, 255), (200, 16, 46)], "cross"),
    "de": ("Deutsch", [(0, 0, 0), (221, 0, 0), (255, 206, 0)], "rows"),
    "it": ("Italiano", [(0, 146, 70), (255, 255, 255), (206, 43, 55)], "columns"),
    "fr": ("Fran\u00e7ais", [(0, 35, 149), (255, 255, 255), (237, 41, 57)], "columns"),
    "es": ("Espa\u00f1ol", [(170, 21, 27), (241, 191, 0), (241, 191, 0), (170, 21, 27)], "rows"),
}


def english_table():
    src = (ROOT / "src" / "lang" / "EnglishTexts.cpp").read_text(encoding="utf-8")
    table = {}
    for index, literals in re.findall(r'\{(\d+),\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\}', src):
        parts = re.findall(r'"((?:[^"\\]|\\.)*)"', literals)
        text = "".join(parts).encode("latin-1", "backslashreplace").decode("unicode_escape")
        table[int(index)] = text
    return {i: t for i, t in table.items() if t != " "}


def split_edges(text):
    """(leading blanks + marker, core, trailing blanks)"""
    core = text.lstrip(" ")
    lead = text[: len(text) - len(core)]
    if core.startswith(MARKER):
        lead += MARKER
        core = core[len(MARKER):]
    stripped = core.rstrip(" ")
    return lead, stripped, core[len(stripped):]


def read_keep():
    keep = set()
    for line in (HERE / "keep.txt").read_text(encoding="utf-8").splitlines():
        line = line.split("#", 1)[0].strip()
        if line:
            keep.add(int(line))
    return keep


def line_for(index, text):
    edges = text != text.strip(" ")
    if "/#/" in text or PILCROW in text:
        sys.exit(f"STR{index}: a text may not contain '/#/' or a pilcrow")
    return f"STR{index} = " + (PILCROW + text + PILCROW if edges else text)


def read_rules(path):
    by_index, by_text, tags, patterns = {}, {}, {}, []
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        key, sep, text = line.partition("\t")
        text = text.strip()
        if not sep or not text:
            sys.exit(f"{path.name}:{number}: expected KEY<TAB>text")
        if key.isdigit():
            by_index[int(key)] = text
        elif key.startswith("="):
            by_text[key[1:]] = text
        elif key.startswith("[") and key.endswith("]"):
            tags[key[1:-1]] = text
        elif key.startswith("re:"):
            patterns.append((re.compile(key[3:]), text))
        else:
            sys.exit(f"{path.name}:{number}: unknown key {key!r}")
    return by_index, by_text, tags, patterns


def build(code, english, keep):
    name = LANGUAGES[code][0]
    table = HERE / f"{code}.txt"
    by_index, by_text, tags, patterns = read_rules(table) if table.exists() else ({}, {}, {}, [])
    if not table.exists():
        keep = set(english)
    for index, translation in by_index.items():
        if index not in english:
            sys.exit(f"{code}.txt: entry {index} has no English text")
        by_text.setdefault(split_edges(english[index])[1], translation)

    def translate(core):
        if core in by_text:
            return by_text[core]
        tagged = re.fullmatch(r"\[([^\]]+)\] (.*)", core)
        if tagged and tagged.group(1) in tags:
            body = translate(tagged.group(2))
            return None if body is None else f"[{tags[tagged.group(1)]}] {body}"
        for pattern, replacement in patterns:
            match = pattern.fullmatch(core)
            if not match:
                continue
            text = match.expand(replacement)
            for group in sorted(set(re.findall(r"\{t(\d)\}", text))):
                part = translate(match.group(int(group)))
                if part is None:
                    return None
                text = text.replace("{t" + group + "}", part)
            return text
        return None

    lines = ["\ufeff/#/ Tessera language file: " + name,
             "/#/ Generated by scripts/lang/make_languages.py" + (" from scripts/lang/" + code + ".txt" if table.exists() else " from the built-in English texts") + "; edit the table, not this file."]
    missing = []
    for index in sorted(english):
        lead, core, trail = split_edges(english[index])
        if index in keep or not core.strip():
            text = english[index]
        elif index in by_index:
            text = lead + by_index[index] + trail
        else:
            translated = translate(core)
            if translated is None:
                missing.append(index)
                continue
            text = lead + translated + trail
        lines.append(line_for(index, text))
    return name, ("\r\n".join(lines) + "\r\n").encode("utf-8"), missing


def flag_bmp(colours, layout, width=30, height=20):
    """24-bit bottom-up BMP of equal stripes (the middle one of four is one
    stripe twice as wide, as the Spanish flag has it)."""
    n = len(colours)
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            if layout == "cross":
                on_cross = abs(2 * y - height + 1) <= height // 5 or abs(2 * x - width + 1) <= height // 5
                r, g, b = colours[1 if on_cross else 0]
            else:
                pos, extent = (y, height) if layout == "rows" else (x, width)
                r, g, b = colours[min(pos * n // extent, n - 1)]
            row += bytes((b, g, r))
        row += b"\0" * ((4 - len(row) % 4) % 4)
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


def main():
    check = "--check" in sys.argv[1:]
    english = english_table()
    keep = read_keep()
    OUT.mkdir(parents=True, exist_ok=True)
    failed = False
    for code, (name, colours, layout) in LANGUAGES.items():
        name, data, missing = build(code, english, keep)
        if missing:
            print(f"{name}: {len(missing)} entries without translation: " + " ".join(map(str, missing)))
            failed = True
        for path, content in ((OUT / f"{name}.lng", data), (OUT / f"{name}.bmp", flag_bmp(colours, layout))):
            if check:
                if not path.exists() or path.read_bytes() != content:
                    print(f"{path} is out of date")
                    failed = True
            else:
                path.write_bytes(content)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
