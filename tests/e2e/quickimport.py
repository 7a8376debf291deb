#!/usr/bin/python3
"""A person's QuickImport on a real X server, read back through the accessibility tree.

    quickimport.py PROGRAM CALL_LIST EXPECTED_SUM EXPECTED_ROWS

Starts its own Xvfb, session bus and accessibility bus, so it needs no desktop.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

PROGRAM, CALL_LIST, EXPECTED_SUM, EXPECTED_ROWS = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3], int(sys.argv[4])
TIMEOUT = 20.0
procs = []
home = tempfile.mkdtemp(prefix="qf-e2e-")  # settings and runtime folder of the run, removed at the end


dump_tree = None


def fail(msg):
    print("FAIL:", msg)
    if dump_tree:
        dump_tree()
    sys.exit(1)


def wait_for(what, fn, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            r = fn()
        except Exception:  # the tree changes under our feet while windows come and go
            r = None
        if r:
            return r
        time.sleep(0.1)
    fail("timed out waiting for " + what)


def start_x():
    r, w = os.pipe()
    p = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-noreset", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                         pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(p)
    os.close(w)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            fail("Xvfb did not start")
        display += chunk
    os.close(r)
    return ":" + display.decode().strip()


def start_bus(env):
    p = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"], env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    procs.append(p)
    return p.stdout.readline().decode().strip()


def key(env, *keys):
    subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], env=env, check=True)
    time.sleep(0.3)


def type_text(env, text):
    subprocess.run(["xdotool", "type", "--delay", "5", text], env=env, check=True)


def focus_main(env):
    out = subprocess.run(["xdotool", "search", "--name", "^quotafon total"], env=env, capture_output=True, text=True).stdout.split()
    if out:
        subprocess.run(["xdotool", "windowfocus", "--sync", out[0]], env=env)


def main():
    env = dict(os.environ)
    for k in ("AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
        env.pop(k, None)
    env["DISPLAY"] = start_x()
    env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
    env["XDG_RUNTIME_DIR"] = os.path.join(home, "run")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    env["DBUS_SESSION_BUS_ADDRESS"] = start_bus(env)
    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    procs.append(launcher)
    os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})

    prog_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    app_proc = subprocess.Popen([PROGRAM], env=prog_env)
    procs.append(app_proc)

    import pyatspi  # after the bus is up

    def find(root, pred):
        if root is None:
            return None
        try:
            if pred(root):
                return root
            for i in range(root.childCount):
                r = find(root.getChildAtIndex(i), pred)
                if r is not None:
                    return r
        except Exception:
            return None
        return None

    def app():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and find(a, lambda n: n.getRoleName() == "frame" and n.name.startswith("quotafon total")):
                return a
        return None

    def dump(node, depth=0):
        if node is None or depth > 12:
            return
        try:
            print("  " * depth + f"{node.getRoleName()} {node.name!r}")
            for i in range(min(node.childCount, 40)):
                dump(node.getChildAtIndex(i), depth + 1)
        except Exception:
            pass

    global dump_tree
    dump_tree = lambda: dump(app())

    def value_of(caption):
        label = find(app(), lambda n: n.getRoleName() == "label" and n.name == caption)
        if label is None:
            return None
        for rel in label.getRelationSet():
            if rel.getRelationType() == pyatspi.RELATION_LABEL_FOR:
                return rel.getTarget(0).name
        return None

    def quick_import():
        focus_main(env)
        key(env, "alt+g")
        key(env, "q")
        dialog = wait_for("the file dialog", lambda: find(app(), lambda n: n.getRoleName() == "dialog" and n.name == "Textdatei zum Importieren wählen"))
        time.sleep(0.3)
        type_text(env, CALL_LIST)
        key(env, "Return")
        wait_for("the file dialog to close", lambda: find(app(), lambda n: n.getRoleName() == "dialog" and n.name == "Textdatei zum Importieren wählen" and n.getState().contains(pyatspi.STATE_SHOWING)) is None)

    def check_period(round_no):
        caption = wait_for("the main caption with the period", lambda: find(app(), lambda n: n.getRoleName() == "frame" and "Abrechnungszeitraum von " in n.name))
        summe = wait_for("lblSumme", lambda: value_of("Summe:"))
        remaining = wait_for("lblRemaining", lambda: value_of("Verbleibende Minuten:"))
        table = wait_for("the call list", lambda: find(app(), lambda n: n.name == "Geführte Gespräche" and n.getRoleName() in ("table", "tree table", "tree")))
        t = table.queryTable()
        row_text = [t.getAccessibleAt(0, c).name for c in range(t.nColumns)]
        print(f"round {round_no}: caption={caption.name!r} sum={summe!r} remaining={remaining!r} rows={t.nRows} first row={row_text}")
        if summe != f"{EXPECTED_SUM} Minuten":
            fail(f"sum {summe!r}, expected {EXPECTED_SUM} Minuten")
        if t.nRows != EXPECTED_ROWS:
            fail(f"{t.nRows} rows, expected {EXPECTED_ROWS}")
        if not row_text[0] or not row_text[1]:
            fail("the first row has no text")
        # Each cell says why its call counts or not; a screen reader reads it as the description.
        for r in range(t.nRows):
            cells = [t.getAccessibleAt(r, c) for c in range(t.nColumns)]
            reason = cells[0].description
            if any(c.description != reason for c in cells):
                fail(f"row {r + 1}: the cells' descriptions differ")
            if not (reason.startswith("Nicht gezählt:\n") or " → " in reason and " Minute" in reason):
                fail(f"row {r + 1}: no reason, description {reason!r}")
        print(f"round {round_no}: first row's reason {t.getAccessibleAt(0, 0).description!r}")

    wait_for("the program in the accessibility tree", app)
    quick_import()
    check_period(1)
    # Close the period window, then import again into a fresh one.
    focus_main(env)
    key(env, "ctrl+F4")
    wait_for("the period window to close", lambda: find(app(), lambda n: n.name == "Geführte Gespräche" and n.getState().contains(pyatspi.STATE_SHOWING)) is None)
    quick_import()
    check_period(2)
    print("PASS: quickimport")


try:
    main()
finally:
    for p in reversed(procs):
        p.terminate()
    for p in procs:
        try:
            p.wait(5)
        except Exception:
            p.kill()
    shutil.rmtree(home, ignore_errors=True)
