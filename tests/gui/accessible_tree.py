#!/usr/bin/python3
# Prints what a screen reader reads of the window of the process PID over
# AT-SPI: one line per object under the application, indented by depth, as
#   ROLE "NAME" [label-for "OTHER"] [labelled-by "OTHER"]
# (only the relations it has). Waits up to 20 s for the application to show
# on the accessibility bus; exits 1 when it does not.
# Usage: accessible_tree.py PID
import sys
import time

import pyatspi


def find_application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away meanwhile
            continue
    return None


RELATIONS = {
    pyatspi.RELATION_LABEL_FOR: "label-for",
    pyatspi.RELATION_LABELLED_BY: "labelled-by",
}


def describe(node):
    line = '%s "%s"' % (node.getRoleName(), node.name or "")
    for relation in node.getRelationSet():
        kind = RELATIONS.get(relation.getRelationType())
        if kind is None:
            continue
        for i in range(relation.getNTargets()):
            target = relation.getTarget(i)
            line += ' %s "%s"' % (kind, target.name or "")
    return line


def dump(node, depth, out):
    out.append("  " * depth + describe(node))
    for child in node:
        if child is not None:
            dump(child, depth + 1, out)


def main():
    pid = int(sys.argv[1])
    deadline = time.monotonic() + 20
    app = find_application(pid)
    while app is None or app.childCount == 0:
        if time.monotonic() > deadline:
            print("no application with process %d on the accessibility bus" % pid, file=sys.stderr)
            return 1
        time.sleep(0.2)
        app = find_application(pid)
    lines = []
    for window in app:
        if window is not None:
            dump(window, 0, lines)
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
