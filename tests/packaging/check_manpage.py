#!/usr/bin/env python3
"""The manual page formats without a warning, and its SETTINGS section names every key of
common/Settings.h under its own section: a key a user may set as a tag of its own, a key
the program keeps for itself in the paragraph that says so."""
import re
import subprocess
import sys

# Written by the program alone: secrets, tokens, bookkeeping.
KEPT = {
    ("General", "Password"),
    ("General", "Settings Version"),
    ("General", "Last HTML File Directory"),
    ("HTTP Proxy", "Password"),
    ("Sign-in", "Application Secret"),
    ("Sign-in", "Access Token"),
    ("Sign-in", "Refresh Token"),
    ("Sign-in", "Access Token Expires"),
    ("Password Scrambler", "Constant"),
}
KEPT_HEADING = "Kept by the program"


def header_keys(text):
    names = dict(re.findall(r'inline constexpr char (\w+)\[\] = "([^"]*)";', text))
    keys = []
    for section, key in re.findall(
        r'inline constexpr (?:Text|Number) \w+\{\s*(\w+|"[^"]*"),\s*"([^"]+)"', text
    ):
        section = section.strip('"') if section.startswith('"') else names[section]
        keys.append((section or "General", key))  # QSettings' name for the unnamed one
    return keys


def plain(line):
    """A line of the page as its words: no request, quotes or escapes."""
    line = re.sub(r"^\.\w+\s*", "", line).replace("\\-", "-").replace("\\(dq", '"')
    return line.replace('"', "").strip()


def settings_sections(page):
    """{heading: [lines]} of the SETTINGS section, headings without their brackets."""
    match = re.search(r"^\.SH SETTINGS\n(.*?)(?=^\.SH )", page, re.S | re.M)
    if not match:
        return None
    sections, current = {}, None
    for line in match.group(1).splitlines():
        if line.startswith(".SS "):
            current = plain(line).strip("[]")
            sections[current] = []
        elif current is not None:
            sections[current].append(line)
    return sections


def tags(lines):
    """The first line after each .TP, as words."""
    return {plain(lines[i + 1]) for i, line in enumerate(lines[:-1]) if line == ".TP"}


def main(header_path, page_path):
    faults = []
    formatted = subprocess.run(
        ["groff", "-man", "-ww", "-z", page_path], capture_output=True, text=True
    )
    if formatted.returncode != 0 or formatted.stderr:
        faults.append("groff: " + (formatted.stderr.strip() or "failed"))

    with open(header_path, encoding="utf-8") as f:
        keys = header_keys(f.read())
    if not keys:
        faults.append(f"no keys read from {header_path}")
    with open(page_path, encoding="utf-8") as f:
        sections = settings_sections(f.read())
    if sections is None:
        faults.append("the page has no SETTINGS section")
        sections = {}
    kept_text = " ".join(plain(line) for line in sections.get(KEPT_HEADING, []))
    for section, key in keys:
        if (section, key) in KEPT:
            if key not in kept_text or section not in kept_text:
                faults.append(f"[{section}] {key}: not under '{KEPT_HEADING}'")
        elif key not in tags(sections.get(section, [])):
            faults.append(f"[{section}] {key}: not described in SETTINGS under [{section}]")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
