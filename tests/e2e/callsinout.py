#!/usr/bin/python3
"""A call list named on the command line, as a file manager's "open with" passes it,
then the list's menu and the picture of the period, on a real X server, read back
through the accessibility tree.

    callsinout.py PROGRAM CALL_LIST EXPECTED_SUM EXPECTED_ROWS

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


def run(env, *args):
    subprocess.run(["xdotool", *args], env=env, check=True)
    time.sleep(0.3)


def main(home):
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

    # A name with blanks and umlauts, as files are often called.
    given = os.path.join(home, "Gespräche im Oktober 2004.TXT")
    shutil.copyfile(CALL_LIST, given)
    prog_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    app_proc = subprocess.Popen([PROGRAM, given], env=prog_env)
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
            print("  " * depth + f"{node.getRoleName()} {node.name!r} {node.description!r}")
            for i in range(min(node.childCount, 40)):
                dump(node.getChildAtIndex(i), depth + 1)
        except Exception:
            pass

    global dump_tree
    dump_tree = lambda: dump(app())

    def value_node(caption):
        label = find(app(), lambda n: n.getRoleName() == "label" and n.name == caption)
        if label is None:
            return None
        for rel in label.getRelationSet():
            if rel.getRelationType() == pyatspi.RELATION_LABEL_FOR:
                return rel.getTarget(0)
        return None

    def showing(n):
        return n.getState().contains(pyatspi.STATE_SHOWING)

    # The file from the command line is imported with no dialog and no question.
    summe = wait_for("the sum of the given file", lambda: value_node("Summe:") if value_node("Summe:").name != "00 Minuten" else None)
    if summe.name != f"{EXPECTED_SUM} Minuten":
        fail(f"sum {summe.name!r}, expected {EXPECTED_SUM} Minuten")
    if find(app(), lambda n: n.getRoleName() in ("dialog", "alert") and showing(n)):
        fail("a dialog or message is showing after the import")
    table = wait_for("the call list", lambda: find(app(), lambda n: n.name == "Geführte Gespräche" and n.getRoleName() in ("table", "tree table")))
    if table.queryTable().nRows != EXPECTED_ROWS:
        fail(f"{table.queryTable().nRows} rows, expected {EXPECTED_ROWS}")
    # The sample's period lies in the past: the sum says so instead of a projection.
    description = summe.description
    print(f"sum={summe.name!r} description={description!r}")
    if not description.startswith("Der Zeitraum ist am 31.10.2004 zu Ende gegangen."):
        fail(f"description of the sum: {description!r}")

    # The list's menu, with the right mouse button over the list, and its last item "Verlauf...".
    x, y, w, h = table.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    out = subprocess.run(["xdotool", "search", "--name", "^quotafon total"], env=env, capture_output=True, text=True).stdout.split()
    if out:
        subprocess.run(["xdotool", "windowfocus", "--sync", out[0]], env=env)
    run(env, "mousemove", str(x + w // 3), str(y + h // 3))
    run(env, "click", "3")
    # A popup menu is not in Qt's accessibility tree: its last item is reached by key.
    time.sleep(0.5)
    run(env, "key", "Up")
    run(env, "key", "Return")
    dialog = wait_for("the picture of the period", lambda: find(app(), lambda n: n.getRoleName() == "dialog" and n.name == "Verlauf des Abrechnungszeitraumes" and showing(n)))
    info = wait_for("the summary", lambda: find(dialog, lambda n: n.getRoleName() == "label" and n.name.startswith("Gezählt vom")))
    print(f"summary={info.name!r}")
    if not info.name.startswith(f"Gezählt vom 01.10.2004 bis 31.10.2004: {EXPECTED_SUM} Minuten"):
        fail(f"summary {info.name!r}")
    run(env, "key", "Escape")
    wait_for("the picture to close", lambda: find(app(), lambda n: n.getRoleName() == "dialog" and n.name == "Verlauf des Abrechnungszeitraumes" and showing(n)) is None)
    print("PASS: callsinout")


home = tempfile.mkdtemp(prefix="qf-e2e-")
try:
    main(home)
finally:
    for p in reversed(procs):
        p.terminate()
    for p in procs:
        try:
            p.wait(5)
        except Exception:
            p.kill()
    shutil.rmtree(home, ignore_errors=True)
