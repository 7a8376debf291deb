"""A desktop of its own for the real-display tests: Xvfb, a session bus and the
accessibility bus, the program started on it, and the accessibility tree read
back through pyatspi. Everything it starts ends, and its folder goes, when the
`with` block is left, however it is left."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

TIMEOUT = 20.0


class Desktop:
    def __init__(self):
        self.procs = []
        self.home = None
        self.env = None
        self.pyatspi = None
        self.dump_tree = None

    # --- set-up and clean-up ------------------------------------------------
    def __enter__(self):
        self.home = tempfile.mkdtemp(prefix="qf-e2e-")  # settings and runtime folder of the run
        try:
            return self._set_up()
        except BaseException:
            self.__exit__(None, None, None)
            raise

    def _set_up(self):
        env = dict(os.environ)
        for k in ("AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY"):
            env.pop(k, None)
        self.env = env
        env["DISPLAY"] = self._start_x()
        env["XDG_CONFIG_HOME"] = os.path.join(self.home, "config")
        env["XDG_RUNTIME_DIR"] = os.path.join(self.home, "run")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        env["DBUS_SESSION_BUS_ADDRESS"] = self._start_bus()
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately", "--a11y=1"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.environ.update({k: env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        import pyatspi  # after the bus is up
        self.pyatspi = pyatspi
        self.dump_tree = lambda: self.dump(self.app())
        return self

    def __exit__(self, *exc):
        for p in reversed(self.procs):
            p.terminate()
        for p in self.procs:
            try:
                p.wait(5)
            except Exception:
                p.kill()
        shutil.rmtree(self.home, ignore_errors=True)
        return False

    def _spawn(self, args, **kw):
        p = subprocess.Popen(args, env=self.env, **kw)
        self.procs.append(p)
        return p

    def _start_x(self):
        r, w = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(w), "-noreset", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                    pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        display = b""
        while not display.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                self.fail("Xvfb did not start")
            display += chunk
        os.close(r)
        return ":" + display.decode().strip()

    def _start_bus(self):
        p = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address"],
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        return p.stdout.readline().decode().strip()

    def start_program(self, program, *args):
        """The program on this desktop, its accessibility always on."""
        env = dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        p = subprocess.Popen([program, *args], env=env)
        self.procs.append(p)
        return p

    # --- waiting and failing --------------------------------------------------
    def fail(self, msg):
        print("FAIL:", msg)
        if self.dump_tree:
            self.dump_tree()
        sys.exit(1)

    def wait_for(self, what, fn, timeout=TIMEOUT):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                r = fn()
            except Exception:  # the tree changes under our feet while windows come and go
                r = None
            if r:
                return r
            time.sleep(0.1)
        self.fail("timed out waiting for " + what)

    # --- the person's hands -------------------------------------------------------
    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True)
        time.sleep(0.3)

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", *keys)

    def type_text(self, text):
        subprocess.run(["xdotool", "type", "--delay", "5", text], env=self.env, check=True)

    def focus_main(self):
        out = subprocess.run(["xdotool", "search", "--name", "^quotafon total"], env=self.env,
                             capture_output=True, text=True).stdout.split()
        if out:
            subprocess.run(["xdotool", "windowfocus", "--sync", out[0]], env=self.env)

    # --- the accessibility tree -------------------------------------------------
    def find(self, root, pred):
        if root is None:
            return None
        try:
            if pred(root):
                return root
            for i in range(root.childCount):
                r = self.find(root.getChildAtIndex(i), pred)
                if r is not None:
                    return r
        except Exception:
            return None
        return None

    def app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            a = desktop.getChildAtIndex(i)
            if a is not None and self.find(a, lambda n: n.getRoleName() == "frame" and n.name.startswith("quotafon total")):
                return a
        return None

    def dump(self, node, depth=0):
        if node is None or depth > 12:
            return
        try:
            print("  " * depth + f"{node.getRoleName()} {node.name!r} {node.description!r}")
            for i in range(min(node.childCount, 40)):
                self.dump(node.getChildAtIndex(i), depth + 1)
        except Exception:
            pass

    def showing(self, n):
        return n.getState().contains(self.pyatspi.STATE_SHOWING)

    def value_node(self, caption):
        """The value label that the caption label is the buddy of."""
        label = self.find(self.app(), lambda n: n.getRoleName() == "label" and n.name == caption)
        if label is None:
            return None
        for rel in label.getRelationSet():
            if rel.getRelationType() == self.pyatspi.RELATION_LABEL_FOR:
                return rel.getTarget(0)
        return None

    def value_of(self, caption):
        node = self.value_node(caption)
        return node.name if node is not None else None

    def call_list(self):
        return self.find(self.app(), lambda n: n.name == "Geführte Gespräche" and n.getRoleName() in ("table", "tree table", "tree"))
