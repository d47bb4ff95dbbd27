"""Prints what a screen reader sees of Linkwright on the session bus's accessibility bus.

One line per object: depth, role, name and states, tab-separated; nothing when the
program is not on the bus yet.
"""
import sys

import pyatspi


def walk(node, depth):
    states = sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
    name = (node.name or "").replace("\n", "\\n")
    print(f"{depth}\t{node.getRoleName()}\t{name}\t{','.join(states)}")
    for child in node:
        if child is not None:
            walk(child, depth + 1)


for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == sys.argv[1]:
        walk(app, 0)
