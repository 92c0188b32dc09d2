"""The office's Firebird server, run by scripts/fbserver on the bridge's
address, and the database read and written through isql-fb."""

import os
import subprocess

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
NULL = None


class Server:
    def __init__(self, source, folder, address, port, password):
        self.source = source
        self.folder = folder
        self.address = address
        self.port = port
        self.password = password
        self.cpu_before = 0.0   # seconds used by the runs stopped already

    def _script(self, verb):
        env = dict(os.environ, VELMORA_FBSERVER_DIR=self.folder, VELMORA_FBSERVER_PORT=str(self.port),
                   VELMORA_FBSERVER_BIND=self.address, ISC_PASSWORD=self.password)
        done = subprocess.run(["bash", os.path.join(self.source, "scripts", "fbserver"), verb], env=env,
                              capture_output=True, text=True, timeout=90)
        if done.returncode != 0:
            raise RuntimeError("fbserver %s: %s" % (verb, done.stderr.strip()))

    def pid(self):
        try:
            with open(os.path.join(self.folder, "server.pid")) as f:
                return int(f.read().strip())
        except (OSError, ValueError):
            return 0

    def _cpu_now(self):
        pid = self.pid()
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            return 0.0
        # utime and stime, the 14th and 15th fields of the whole line.
        return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS

    def cpu_seconds(self):
        """User and system time of every run of the server so far."""
        return self.cpu_before + self._cpu_now()

    def start(self):
        self._script("start")

    def restart(self):
        self.cpu_before += self._cpu_now()
        self._script("restart")

    def stop(self):
        if self.pid():
            self.cpu_before += self._cpu_now()
        self._script("stop")


class Database:
    """SQL through isql-fb; the password goes through the environment."""

    def __init__(self, connection, password):
        self.connection = connection
        self.env = dict(os.environ, ISC_USER="SYSDBA", ISC_PASSWORD=password)

    def _isql(self, script):
        done = subprocess.run(["isql-fb", "-q", "-b", "-ch", "UTF8", self.connection], input=script,
                              env=self.env, capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            raise RuntimeError("isql-fb: %s" % (done.stderr.strip() or done.stdout.strip()))
        return done.stdout

    def execute(self, statements):
        self._isql("".join(s.rstrip().rstrip(";") + ";\n" for s in statements) + "COMMIT;\n")

    def rows(self, select):
        """The rows of select as dictionaries of text (None for null), by
        isql's list output: one "NAME value" line per column, rows apart by
        a blank line."""
        out = self._isql("SET LIST ON;\n" + select.rstrip().rstrip(";") + ";\n")
        rows, row = [], {}
        for line in out.splitlines():
            if not line.strip():
                if row:
                    rows.append(row)
                row = {}
                continue
            parts = line.split(None, 1)
            value = parts[1].rstrip() if len(parts) > 1 else ""
            row[parts[0].lower()] = NULL if value == "<null>" else value
        if row:
            rows.append(row)
        return rows

    def has_table(self, name):
        return bool(self.rows("select 1 as x from rdb$relations where rdb$relation_name = '%s'" % name.upper()))


def quoted(text):
    return "NULL" if text is None else "'" + text.replace("'", "''") + "'"
