#!/usr/bin/env python3
"""Reads the program's JSON output with Python's json and prints it back as ASCII JSON.

With a bookmark file as the second argument, it also checks that the two carry the same
links in the same order: each blog as a folder of the top folder (its title and every
link's title and address), then the account's links. It fails with the first difference.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from read_bookmarks import BookmarkReader  # noqa: E402


def main():
    with open(sys.argv[1], "rb") as f:
        document = json.loads(f.read().decode("utf-8", errors="strict"))
    if len(sys.argv) > 2:
        with open(sys.argv[2], encoding="utf-8", errors="strict", newline="") as f:
            reader = BookmarkReader()
            reader.feed(f.read())
            reader.close()
        (top,) = reader.top["folders"]
        from_html = {
            "blogs": [[folder["title"], [[l["title"], l["href"]] for l in folder["links"]]]
                      for folder in top["folders"]],
            "account": [[l["title"], l["href"]] for l in top["links"]],
        }
        from_json = {
            "blogs": [[blog["title"], [[l["title"], l["url"]] for l in blog["links"]]]
                      for blog in document["blogs"]],
            "account": [[l["title"], l["url"]] for l in document["account"]],
        }
        for part in ("blogs", "account"):
            if from_html[part] != from_json[part]:
                sys.exit("%s differ:\n%r\n%r" % (part, from_html[part], from_json[part]))
    json.dump(document, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main()
