"""One workstation: the program as a process of its own in its namespace,
offscreen, with its own home, session folders and drive root, logged in
through ISC_USER and ISC_PASSWORD, under libfaketime so that its wall clock
can be moved while its monotonic clock goes on."""

import ctypes
import os
import signal
import subprocess

FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"
PR_SET_PDEATHSIG = 1


def _die_with_bench():
    # A bench killed outright leaves no workstation behind.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def peak_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class Workstation:
    def __init__(self, number, namespace, device, address, folder, program, connection, password):
        self.number, self.namespace, self.device, self.address = number, namespace, device, address
        self.name = "pc%d" % number
        self.folder, self.program, self.connection, self.password = folder, program, connection, password
        os.makedirs(folder, mode=0o700)
        self.clock = os.path.join(folder, "orologio")
        self.process = None
        self.peak = 0           # KiB, the most of any of its runs
        self.starts = 0
        self.offset = 0         # seconds its wall clock is ahead
        self.log = None
        self.set_clock(0)

    def _path(self, *parts):
        path = os.path.join(self.folder, *parts)
        os.makedirs(path, mode=0o700, exist_ok=True)
        return path

    def _environment(self):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DISPLAY", "WAYLAND", "DBUS"))}
        env.update(HOME=self._path("home"), XDG_CONFIG_HOME=self._path("config"), XDG_CACHE_HOME=self._path("cache"),
                   XDG_DATA_HOME=self._path("data"), XDG_STATE_HOME=self._path("state"),
                   XDG_RUNTIME_DIR=self._path("runtime"), VELMORA_ROOT=self._path("root") + "/",
                   QT_QPA_PLATFORM="offscreen", ISC_USER="SYSDBA", ISC_PASSWORD=self.password,
                   LD_PRELOAD=FAKETIME, FAKETIME_TIMESTAMP_FILE=self.clock, FAKETIME_NO_CACHE="1",
                   FAKETIME_DONT_FAKE_MONOTONIC="1")
        return env

    def set_clock(self, offset):
        """Its wall clock offset seconds ahead of the real one."""
        self.offset = offset
        with open(self.clock + ".tmp", "w") as f:
            f.write("%+d\n" % offset)
        os.replace(self.clock + ".tmp", self.clock)

    def start(self):
        with open(os.path.join(self._path("root", "Velmora", "Sys"), "velmora.cnt"), "w") as f:
            f.write(self.connection + "\n")
        self.starts += 1
        self.log = open(os.path.join(self.folder, "run-%d.log" % self.starts), "w")
        # ip execs the program: the pid is the program's own.
        self.process = subprocess.Popen(["ip", "netns", "exec", self.namespace, self.program],
                                        env=self._environment(), stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True,
                                        preexec_fn=_die_with_bench)

    def running(self):
        return self.process is not None and self.process.poll() is None

    def connected(self):
        """The program writes its autostart entry once connected."""
        return os.path.exists(os.path.join(self.folder, "config", "autostart", "Velmora.desktop"))

    def sample(self):
        if self.running():
            self.peak = max(self.peak, peak_kib(self.process.pid))

    def signal(self, number):
        if self.running():
            os.kill(self.process.pid, number)

    def kill(self):
        self.sample()
        self.signal(signal.SIGKILL)
        self.process.wait(10)

    def stop(self):
        """Ends the program as the end of a session does; killed after 15 s."""
        if not self.running():
            return
        self.sample()
        self.signal(signal.SIGCONT)
        self.signal(signal.SIGTERM)
        try:
            self.process.wait(15)
        except subprocess.TimeoutExpired:
            self.signal(signal.SIGKILL)
            self.process.wait(10)
        if self.log:
            self.log.close()
