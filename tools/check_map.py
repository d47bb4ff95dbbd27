#!/usr/bin/env python3
"""Checks that docs/ARCHITECTURE.md names only folders and files that exist.

Every name in backquotes that looks like a path (a folder ending in '/', or a name with a
file extension) must exist: a path with a slash relative to the repository (or to a folder
the map names in the same row), a bare file name somewhere in the tree. Names with
placeholders (<...>, *, NAME, %) and paths of the installed system or the build tree are
passed over."""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
root = os.path.abspath(root)
text = open(os.path.join(root, "docs", "ARCHITECTURE.md"), encoding="utf-8").read()

skip_dirs = {".git", "build"}
files = set()
rel_paths = set()
for folder, dirs, names in os.walk(root):
    dirs[:] = [d for d in dirs if d not in skip_dirs and not d.startswith("build")]
    rel = os.path.relpath(folder, root)
    if rel != ".":
        rel_paths.add(rel + "/")
    for name in names:
        files.add(name)
        rel_paths.add(os.path.normpath(os.path.join(rel, name)))

EXTENSIONS = (".cpp", ".h", ".ui", ".md", ".py", ".sh", ".cmake", ".qrc", ".ts", ".linkset",
              ".desktop", ".xml", ".txt", ".png", ".ico", ".svg", ".1", ".service", ".timer")
placeholder = re.compile(r"[<>*%{}$]|NAME|\.\.\.|…|^/|^~|^\.|^_")
missing = []
for line_no, line in enumerate(text.splitlines(), 1):
    row_folders = re.findall(r"^\| `([a-z.]+/)`", line)
    for name in re.findall(r"`([^`\s]+)`", line):
        name = name.rstrip(",.;:")
        if placeholder.search(name) or "(" in name or "::" in name:
            continue
        if name.startswith(("build/", "lib/", "bin/", "share/", "usr/")):
            continue
        is_folder = name.endswith("/")
        has_ext = name.endswith(EXTENSIONS)
        if not (is_folder or has_ext):
            continue
        if "/" in name.rstrip("/"):
            candidates = [name] + [f + name for f in row_folders]
            if not any(os.path.normpath(c) in rel_paths or
                       (c.endswith("/") and c in rel_paths) for c in candidates):
                missing.append((line_no, name))
        elif is_folder:
            if name not in rel_paths and not any(f + name in rel_paths for f in row_folders):
                missing.append((line_no, name))
        elif name not in files:
            missing.append((line_no, name))

# The table of links under "Direction of use" against the lw_library calls.
links_in_cmake = {}
for folder in sorted(os.listdir(root)):
    cmake = os.path.join(root, folder, "CMakeLists.txt")
    if not os.path.isfile(cmake):
        continue
    for call in re.finditer(r"lw_library\((\w+) \w+(.*?)\n\)", open(cmake).read(), re.S):
        lists = {}
        for kind in ("PUBLIC", "PRIVATE"):
            found = re.search(kind + r"([^\n]*)", call.group(2))
            lists[kind] = sorted(w for w in (found.group(1).split() if found else [])
                                 if w.startswith("lw") and w != "lwresources")
        links_in_cmake[call.group(1)] = lists
links_in_map = {}
for line_no, line in enumerate(text.splitlines(), 1):
    row = re.match(r"^\| `(lw\w+)` \|([^|]*)\|([^|]*)\|$", line)
    if row:
        links_in_map[row.group(1)] = (line_no, {
            "PUBLIC": sorted(re.findall(r"`(lw\w+)`", row.group(2))),
            "PRIVATE": sorted(re.findall(r"`(lw\w+)`", row.group(3)))})
for target, lists in links_in_cmake.items():
    if target not in links_in_map:
        missing.append((0, f"no row for {target} in the table of links"))
        continue
    line_no, mapped = links_in_map[target]
    for kind in ("PUBLIC", "PRIVATE"):
        if mapped[kind] != lists[kind]:
            missing.append((line_no, f"{target} {kind} links {lists[kind]} in CMake, "
                                     f"{mapped[kind]} in the map"))
for target in links_in_map:
    if target not in links_in_cmake:
        missing.append((links_in_map[target][0], f"{target}, a library CMake does not build"))

# Every header of platform/ is sorted into a kind.
kinds = text[text.find("## Which file of `platform/` is which"):]
kinds = kinds[:kinds.find("\n## ", 4)]
for header in sorted(os.listdir(os.path.join(root, "platform"))):
    if header.endswith(".h") and f"`{header}`" not in kinds:
        missing.append((0, f"platform/{header} is of no kind in \"Which file of platform/ is which\""))

for line_no, name in missing:
    print(f"docs/ARCHITECTURE.md:{line_no}: {name}" if " " in name else
          f"docs/ARCHITECTURE.md:{line_no}: names {name}, which does not exist")
if missing:
    sys.exit(1)
print("docs/ARCHITECTURE.md: every folder and file it names exists, and its table of links "
      "is CMake's")
