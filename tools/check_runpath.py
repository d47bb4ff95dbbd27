#!/usr/bin/env python3
"""check_runpath.py [--expect NAME]... PATH...

Every ELF file at PATH (a file, or every file below a folder) has no empty and no relative
RUNPATH or RPATH entry. The dynamic loader reads an empty or relative entry from the working
folder, and an entry of $ORIGIN from wherever a copy of the file lies, so a library planted
there is loaded in place of the system's. An absolute entry (a Qt of one's own in /opt) is
allowed. --expect NAME: a file of that name must be among the ELF files read, so that a
wrong path cannot pass for a clean one.
"""
import argparse
import os
import re
import subprocess
import sys

ENTRY = re.compile(r"\((RUNPATH|RPATH)\)\s+Library r(?:un)?path: \[(.*)\]\s*$")


def elf_files(path):
    if not os.path.isdir(path):
        yield path
        return
    for folder, _, names in os.walk(path):
        for name in sorted(names):
            full = os.path.join(folder, name)
            if os.path.islink(full) or not os.path.isfile(full):
                continue
            with open(full, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield full


def bad_entries(path):
    """The offending entries of one file as (tag, entry), or raises on a readelf failure."""
    out = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True,
                         env=dict(os.environ, LC_ALL="C"))
    if out.returncode != 0:
        raise RuntimeError(f"readelf -d {path}: {out.stderr.strip()}")
    found = []
    for line in out.stdout.splitlines():
        m = ENTRY.search(line)
        if m:
            for entry in m.group(2).split(":"):
                if not entry.startswith("/") and (m.group(1), entry) not in found:
                    found.append((m.group(1), entry))
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--expect", action="append", default=[])
    parser.add_argument("paths", nargs="+")
    args = parser.parse_args()
    failures = 0
    read = set()
    for top in args.paths:
        for path in elf_files(top):
            read.add(os.path.basename(path))
            for tag, entry in bad_entries(path):
                shown = "an empty entry" if entry == "" else f"'{entry}'"
                print(f"FAIL: {path}: {tag} has {shown}")
                failures += 1
    for name in args.expect:
        if name not in read:
            print(f"FAIL: no ELF file {name} was read")
            failures += 1
    if failures:
        return 1
    print(f"PASS: no empty or relative run path in {len(read)} ELF files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
