"""The office itself: what it is made of, how it is started, and how all of
it is taken down again, whatever state it was left in."""

import os
import shutil
import socket
import subprocess
import tempfile
import time

from .firebird import Database, Server
from .mailserver import PASSWORD, USER, MailServer
from .network import HOST_ADDRESS, Office as Network
from .workstation import Workstation

CONNECT_LIMIT = 90


def free_port(address):
    with socket.socket() as s:
        s.bind((address, 0))
        return s.getsockname()[1]


class Office:
    def __init__(self, source, build, count, keep):
        self.source, self.build, self.count, self.keep = source, build, count, keep
        self.folder = tempfile.mkdtemp(prefix="velmora-office-")
        os.chmod(self.folder, 0o755)
        self.network = Network("%x" % (os.getpid() % 0xffff))
        self.password = os.urandom(12).hex()
        self.server = self.mail = self.db = None
        self.workstations = []

    def make(self):
        self.network.make()
        database = os.path.join(self.folder, "Velmora", "Database", "Velmora.FDB")
        env = dict(os.environ, FIREBIRD_LOCK=os.path.join(self.folder, "lock"), ISC_USER="SYSDBA",
                   ISC_PASSWORD=self.password, QT_QPA_PLATFORM="offscreen")
        subprocess.run([os.path.join(self.build, "bench", "office_database"), database], env=env, check=True,
                       timeout=120)
        self.server = Server(self.source, os.path.join(self.folder, "fbserver"), HOST_ADDRESS,
                             free_port(HOST_ADDRESS), self.password)
        self.server.start()
        connection = "%s/%d:%s" % (HOST_ADDRESS, self.server.port, database)
        self.db = Database(connection, self.password)
        self.mail = MailServer(os.path.join(self.folder, "mail"), HOST_ADDRESS, free_port(HOST_ADDRESS))
        self.mail.start()
        # A copy: a build meanwhile must not change the program under a
        # workstation that starts again.
        program = os.path.join(self.folder, "velmora")
        shutil.copy2(os.path.join(self.build, "velmora"), program)
        for n in range(1, self.count + 1):
            namespace, device, address = self.network.add_workstation(n)
            self.workstations.append(Workstation(n, namespace, device, address,
                                                 os.path.join(self.folder, "pc%d" % n), program, connection,
                                                 self.password))

    def mail_settings(self):
        return HOST_ADDRESS, self.mail.port, USER, PASSWORD

    def start_workstations(self):
        for ws in self.workstations:
            ws.start()
        deadline = time.time() + CONNECT_LIMIT
        while time.time() < deadline:
            gone = [ws.name for ws in self.workstations if not ws.running()]
            if gone:
                raise RuntimeError("the program ended at start on %s (see its run-1.log)" % ", ".join(gone))
            if all(ws.connected() for ws in self.workstations):
                return
            time.sleep(0.5)
        late = [ws.name for ws in self.workstations if not ws.connected()]
        raise RuntimeError("not connected within %d s: %s" % (CONNECT_LIMIT, ", ".join(late)))

    def sample(self):
        for ws in self.workstations:
            ws.sample()

    def stop_workstations(self):
        for ws in self.workstations:
            try:
                ws.stop()
            except Exception as e:   # the others must end all the same
                print("could not stop %s: %s" % (ws.name, e))

    def take_down(self):
        """Everything made, in reverse; each step whatever the others did."""
        self.stop_workstations()
        for step in (lambda: self.mail and self.mail.stop(), lambda: self.server and self.server.stop(),
                     self.network.remove):
            try:
                step()
            except Exception as e:
                print("clean-up: %s" % e)
        if self.keep:
            print("kept: %s" % self.folder)
        else:
            shutil.rmtree(self.folder, ignore_errors=True)
