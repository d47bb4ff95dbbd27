#!/usr/bin/env python3
"""Reads a Netscape bookmark file the way a browser import does and prints its tree as JSON.

Output: {"folders": [...], "links": [...]} for the top list; each folder is
{"title", "folders", "links"}, each link {"title", "href"}.
"""
import json
import sys
from html.parser import HTMLParser


class BookmarkReader(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.top = None
        self.stack = []
        self.folder_title = None
        self.text_target = None

    def handle_starttag(self, tag, attrs):
        if tag == "h3":
            self.folder_title = ""
            self.text_target = "h3"
        elif tag == "dl":
            folder = {"folders": [], "links": []}
            if self.stack:
                folder = {"title": self.folder_title or "", **folder}
                self.stack[-1]["folders"].append(folder)
            else:
                self.top = folder
            self.folder_title = None
            self.stack.append(folder)
        elif tag == "a":
            link = {"title": "", "href": dict(attrs).get("href")}
            self.stack[-1]["links"].append(link)
            self.text_target = link

    def handle_endtag(self, tag):
        if tag == "dl":
            self.stack.pop()
        elif tag in ("h3", "a"):
            self.text_target = None

    def handle_data(self, data):
        if self.text_target == "h3":
            self.folder_title += data
        elif isinstance(self.text_target, dict):
            self.text_target["title"] += data


def main():
    with open(sys.argv[1], encoding="utf-8", errors="strict", newline="") as f:
        text = f.read()
    reader = BookmarkReader()
    reader.feed(text)
    reader.close()
    json.dump(reader.top, sys.stdout, ensure_ascii=True)


if __name__ == "__main__":
    main()
