#!/usr/bin/python3
"""atspi_tree.py PID: the accessibility tree of the application of process PID
as the accessibility bus shows it to a screen reader (at-spi2, read with
pyatspi), one JSON object a line for each showing node: its depth, role,
name, whether it is editable or focusable, and its children's count. Exit 1
when no application of that process is on the bus."""
import json
import sys

import pyatspi


def walk(node, depth, out):
    try:
        states = node.getState()
        showing = states.contains(pyatspi.STATE_SHOWING)
    except Exception:  # a node that went away meanwhile
        return
    if depth > 0 and not showing:
        return
    out.append({
        "depth": depth,
        "role": node.getRoleName(),
        "name": node.name or "",
        "editable": states.contains(pyatspi.STATE_EDITABLE),
        "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
        "enabled": states.contains(pyatspi.STATE_ENABLED),
        "children": node.childCount,
    })
    # A table's cells are rows of data, not inputs: their count is enough.
    if node.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE):
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, depth + 1, out)


def main():
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.get_process_id() == pid:
            out = []
            walk(app, 0, out)
            for node in out:
                print(json.dumps(node, ensure_ascii=False))
            return 0
    print("no application of process %d on the accessibility bus" % pid, file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
