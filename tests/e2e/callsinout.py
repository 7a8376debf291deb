#!/usr/bin/python3
"""A call list named on the command line, as a file manager's "open with" passes it,
then the list's menu and the picture of the period, on a real X server, read back
through the accessibility tree.

    callsinout.py PROGRAM CALL_LIST EXPECTED_SUM EXPECTED_ROWS

Starts its own Xvfb, session bus and accessibility bus, so it needs no desktop.
"""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop  # noqa: E402

PROGRAM, CALL_LIST, EXPECTED_SUM, EXPECTED_ROWS = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3], int(sys.argv[4])
PICTURE = "Verlauf des Abrechnungszeitraumes"


def main(d):
    # A name with blanks and umlauts, as files are often called.
    given = os.path.join(d.home, "Gespräche im Oktober 2004.TXT")
    shutil.copyfile(CALL_LIST, given)
    d.start_program(PROGRAM, given)

    def picture():
        return d.find(d.app(), lambda n: n.getRoleName() == "dialog" and n.name == PICTURE and d.showing(n))

    # The file from the command line is imported with no dialog and no question.
    summe = d.wait_for("the sum of the given file", lambda: d.value_node("Summe:") if d.value_node("Summe:").name != "00 Minuten" else None)
    if summe.name != f"{EXPECTED_SUM} Minuten":
        d.fail(f"sum {summe.name!r}, expected {EXPECTED_SUM} Minuten")
    if d.find(d.app(), lambda n: n.getRoleName() in ("dialog", "alert") and d.showing(n)):
        d.fail("a dialog or message is showing after the import")
    table = d.wait_for("the call list", d.call_list)
    if table.queryTable().nRows != EXPECTED_ROWS:
        d.fail(f"{table.queryTable().nRows} rows, expected {EXPECTED_ROWS}")
    # The sample's period lies in the past: the sum says so instead of a projection.
    description = summe.description
    print(f"sum={summe.name!r} description={description!r}")
    if not description.startswith("Der Zeitraum ist am 31.10.2004 zu Ende gegangen."):
        d.fail(f"description of the sum: {description!r}")

    def list_menu():
        return d.find(d.app(), lambda n: n.getRoleName() == "popup menu" and n.name == "Geführte Gespräche" and d.showing(n))

    def menu_items(menu):
        return [menu.getChildAtIndex(i).name for i in range(menu.childCount)
                if menu.getChildAtIndex(i).getRoleName() == "menu item"]

    # The list's menu, with the right mouse button over the list: a screen
    # reader finds it and its items in the tree, as it finds the menu bar's.
    x, y, w, h = table.queryComponent().getExtents(d.pyatspi.DESKTOP_COORDS)
    d.focus_main()
    d.xdotool("mousemove", str(x + w // 3), str(y + h // 3))
    d.xdotool("click", "3")
    menu = d.wait_for("the list's menu in the accessibility tree", list_menu)
    items = menu_items(menu)
    print(f"menu={items!r}")
    expected = ["Kopieren", "Alle Zeilen kopieren", "Speichern unter...", "Verlauf...",
                "Bericht drucken...", "Bericht als PDF speichern..."]
    if items != expected:
        d.fail(f"menu items {items!r}, expected {expected!r}")
    d.xdotool("key", "Escape")
    d.wait_for("the menu to close", lambda: list_menu() is None)

    # Shift+F10 opens the same menu from the keyboard; its access key "v" opens the picture.
    d.focus_main()
    d.key("shift+F10")
    d.wait_for("the list's menu by Shift+F10", list_menu)
    d.xdotool("key", "v")
    dialog = d.wait_for("the picture of the period", picture)
    info = d.wait_for("the summary", lambda: d.find(dialog, lambda n: n.getRoleName() == "label" and n.name.startswith("Gezählt vom")))
    print(f"summary={info.name!r}")
    if not info.name.startswith(f"Gezählt vom 01.10.2004 bis 31.10.2004: {EXPECTED_SUM} Minuten"):
        d.fail(f"summary {info.name!r}")
    d.xdotool("key", "Escape")
    d.wait_for("the picture to close", lambda: picture() is None)
    print("PASS: callsinout")


with Desktop() as desktop:
    main(desktop)
