#!/usr/bin/env python3
"""Checks the project's pages: README.md and docs/*.md.

Usage: check_docs.py PROJECT-ROOT

A link or picture whose target is a path must name a file or folder that exists, relative to
the page; a `#anchor`, alone or after a page, must be a heading of that page, named as GitHub
names headings. Web addresses and mail links are not followed. Text in code blocks and code
spans is not Markdown and is passed over. Every picture under docs/ that a script in scripts/
writes must be shown by a page, so that a script and the page showing its picture agree.
Prints one line per fault and exits 1 if any.
"""

import glob
import os
import re
import sys
from urllib.parse import unquote

FENCE = re.compile(r"^\s*(```|~~~)")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")
CODE_SPAN = re.compile(r"(`+)(?:(?!\1).)+?\1")
# [text](target) and ![alt](target); the text may span lines, so links are found in the whole
# page with code taken out. The target ends at whitespace or the closing parenthesis.
LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\[\]]*\])*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")


def slug(heading):
    """The anchor GitHub gives a heading: lower case, punctuation dropped, spaces to hyphens."""
    text = re.sub(r"`([^`]*)`", r"\1", heading)
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", text)
    text = text.strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def prose_lines(path, keep_code_spans=False):
    """The page's lines outside fenced code blocks, with code spans blanked unless kept."""
    with open(path, encoding="utf-8") as page:
        lines = page.read().splitlines()
    fenced = False
    for line in lines:
        if FENCE.match(line):
            fenced = not fenced
            yield ""
            continue
        if fenced:
            yield ""
        else:
            yield line if keep_code_spans else CODE_SPAN.sub("", line)


def anchors(path):
    seen = {}
    result = set()
    # A heading's code spans are part of its anchor.
    for line in prose_lines(path, keep_code_spans=True):
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(match.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        result.add(base if count == 0 else f"{base}-{count}")
    return result


def broken_links(path):
    """(target, reason) for each link of the page that leads nowhere."""
    text = "\n".join(prose_lines(path))
    folder = os.path.dirname(os.path.abspath(path))
    problems = []
    for match in LINK.finditer(text):
        target = match.group(1)
        if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target):
            continue
        file_part, _, anchor = target.partition("#")
        destination = os.path.normpath(os.path.join(folder, unquote(file_part))) if file_part else os.path.abspath(path)
        if not os.path.exists(destination):
            problems.append((target, "no such file"))
            continue
        if anchor and destination.endswith(".md") and unquote(anchor).lower() not in anchors(destination):
            problems.append((target, f"no heading #{anchor} in {os.path.basename(destination)}"))
    return problems


def pages(root):
    return [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))


def shown_pictures(paths):
    """The files that the pages show as pictures, as absolute paths."""
    shown = set()
    for path in paths:
        folder = os.path.dirname(os.path.abspath(path))
        for match in LINK.finditer("\n".join(prose_lines(path))):
            if match.group(0).startswith("!"):
                shown.add(os.path.normpath(os.path.join(folder, unquote(match.group(1)))))
    return shown


# docs/NAME.png in a shell script, or "docs" / "NAME.png" in a Python one.
SCRIPT_PICTURE = re.compile(r"""docs/([\w.-]+\.png)|["']docs["']\s*/\s*["']([\w.-]+\.png)["']""")


def unshown_script_pictures(root, paths):
    """(script, picture) for each picture a script writes into docs/ that no page shows."""
    shown = shown_pictures(paths)
    result = []
    for script in sorted(glob.glob(os.path.join(root, "scripts", "*"))):
        if not os.path.isfile(script):
            continue
        with open(script, encoding="utf-8", errors="replace") as source:
            text = source.read()
        for match in SCRIPT_PICTURE.finditer(text):
            name = match.group(1) or match.group(2)
            if os.path.normpath(os.path.join(root, "docs", name)) not in shown:
                result.append((os.path.relpath(script, root), "docs/" + name))
    return sorted(set(result))


def faults(root):
    root = os.path.abspath(root)
    found = []
    paths = pages(root)
    for path in paths:
        if not os.path.exists(path):
            found.append(f"{os.path.relpath(path, root)}: missing")
            continue
        for target, reason in broken_links(path):
            found.append(f"{os.path.relpath(path, root)}: ({target}): {reason}")
    for script, picture in unshown_script_pictures(root, [p for p in paths if os.path.exists(p)]):
        found.append(f"{script}: writes {picture}, which no page shows")
    return found


def main(arguments):
    if len(arguments) != 1:
        print("usage: check_docs.py PROJECT-ROOT", file=sys.stderr)
        return 2
    found = faults(arguments[0])
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
