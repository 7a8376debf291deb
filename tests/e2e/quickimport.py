#!/usr/bin/python3
"""A person's QuickImport on a real X server, read back through the accessibility tree.

    quickimport.py PROGRAM CALL_LIST EXPECTED_SUM EXPECTED_ROWS

Starts its own Xvfb, session bus and accessibility bus, so it needs no desktop.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Desktop  # noqa: E402

PROGRAM, CALL_LIST, EXPECTED_SUM, EXPECTED_ROWS = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3], int(sys.argv[4])
FILE_DIALOG = "Textdatei zum Importieren wählen"


def main(d):
    d.start_program(PROGRAM)

    def file_dialog():
        return d.find(d.app(), lambda n: n.getRoleName() == "dialog" and n.name == FILE_DIALOG)

    def quick_import():
        d.focus_main()
        d.key("alt+g")
        d.key("q")
        d.wait_for("the file dialog", file_dialog)
        time.sleep(0.3)
        d.type_text(CALL_LIST)
        d.key("Return")
        d.wait_for("the file dialog to close", lambda: not (file_dialog() and d.showing(file_dialog())))

    def check_period(round_no):
        caption = d.wait_for("the main caption with the period", lambda: d.find(d.app(), lambda n: n.getRoleName() == "frame" and "Abrechnungszeitraum von " in n.name))
        summe = d.wait_for("lblSumme", lambda: d.value_of("Summe:"))
        remaining = d.wait_for("lblRemaining", lambda: d.value_of("Verbleibende Minuten:"))
        table = d.wait_for("the call list", d.call_list)
        t = table.queryTable()
        row_text = [t.getAccessibleAt(0, c).name for c in range(t.nColumns)]
        print(f"round {round_no}: caption={caption.name!r} sum={summe!r} remaining={remaining!r} rows={t.nRows} first row={row_text}")
        if summe != f"{EXPECTED_SUM} Minuten":
            d.fail(f"sum {summe!r}, expected {EXPECTED_SUM} Minuten")
        if t.nRows != EXPECTED_ROWS:
            d.fail(f"{t.nRows} rows, expected {EXPECTED_ROWS}")
        if not row_text[0] or not row_text[1]:
            d.fail("the first row has no text")
        # Each cell says why its call counts or not; a screen reader reads it as the description.
        for r in range(t.nRows):
            cells = [t.getAccessibleAt(r, c) for c in range(t.nColumns)]
            reason = cells[0].description
            if any(c.description != reason for c in cells):
                d.fail(f"row {r + 1}: the cells' descriptions differ")
            if not (reason.startswith("Nicht gezählt:\n") or " → " in reason and " Minute" in reason):
                d.fail(f"row {r + 1}: no reason, description {reason!r}")
        print(f"round {round_no}: first row's reason {t.getAccessibleAt(0, 0).description!r}")

    d.wait_for("the program in the accessibility tree", d.app)
    quick_import()
    check_period(1)
    # Close the period window, then import again into a fresh one.
    d.focus_main()
    d.key("ctrl+F4")
    d.wait_for("the period window to close", lambda: not (d.call_list() and d.showing(d.call_list())))
    quick_import()
    check_period(2)
    print("PASS: quickimport")


with Desktop() as desktop:
    main(desktop)
