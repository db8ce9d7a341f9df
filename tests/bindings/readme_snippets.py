#!/usr/bin/env python3
"""Writes the snippets of a section of the README to files, so that a test
runs each as the README has it.

    readme_snippets.py README.md SECTION FOLDER

A snippet is a fenced code block right after a line "<!-- snippet: NAME -->"
(blank lines between allowed); it is written to FOLDER/NAME, and the names
are printed, one a line. Every fenced block of the section (from its "### "
heading to the next heading of that level or above) must be a snippet, so
that none goes untested; a name may be given once.
"""
import re
import sys
from pathlib import Path

MARKER = re.compile(r"^\s*<!-- snippet: (\S+) -->\s*$")
FENCE = re.compile(r"^(\s*)```")


def section_lines(text: str, heading: str) -> list:
    lines = text.splitlines()
    try:
        start = lines.index(f"### {heading}")
    except ValueError:
        sys.exit(f"readme_snippets: no section '### {heading}'")
    end = next((i for i in range(start + 1, len(lines)) if re.match(r"#{1,3} ", lines[i])), len(lines))
    return lines[start + 1:end]


def snippets(lines: list) -> dict:
    found = {}
    name = None
    index = 0
    while index < len(lines):
        line = lines[index]
        marker = MARKER.match(line)
        fence = FENCE.match(line)
        if marker:
            name = marker.group(1)
        elif fence:
            indent = fence.group(1)
            body = []
            index += 1
            while index < len(lines) and not FENCE.match(lines[index]):
                # A block in a list item is indented with it.
                body.append(lines[index][len(indent):] if lines[index].startswith(indent) else lines[index])
                index += 1
            if name is None:
                sys.exit(f"readme_snippets: a code block with no snippet marker before it: {body[:1]}")
            if name in found:
                sys.exit(f"readme_snippets: the snippet {name} is given twice")
            found[name] = "\n".join(body) + "\n"
            name = None
        elif line.strip() and name is not None:
            sys.exit(f"readme_snippets: the marker of {name} is not followed by a code block")
        index += 1
    return found


def main(argv: list) -> int:
    if len(argv) != 4:
        sys.exit(__doc__)
    readme, heading, folder = argv[1:]
    found = snippets(section_lines(Path(readme).read_text(), heading))
    Path(folder).mkdir(parents=True, exist_ok=True)
    for name, body in found.items():
        (Path(folder) / name).write_text(body)
        print(name)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
