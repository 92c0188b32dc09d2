"""The office's SMTP server: the tests' recording server (tests/support/
smtp_server.py), listening on the bridge's address so that every namespace
reaches it. Each run keeps its mails in a folder of its own; the reader
gathers them all."""

import argparse
import asyncio
import email
import email.policy
import glob
import json
import logging
import os
import subprocess
import sys
import warnings

SUPPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support")
USER, PASSWORD = "segreteria", "ufficio"
# Debian's interpreter, which has python3-aiosmtpd; the first python3 on the
# path may be another.
PYTHON = "/usr/bin/python3"


class MailServer:
    def __init__(self, folder, address, port):
        self.folder, self.address, self.port = folder, address, port
        self.process = None
        self.runs = 0

    def start(self):
        self.runs += 1
        folder = os.path.join(self.folder, "run-%d" % self.runs)
        os.makedirs(folder)
        self.process = subprocess.Popen([PYTHON, os.path.abspath(__file__), folder, self.address,
                                         str(self.port)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if not self.process.stdout.readline().strip():
            raise RuntimeError("the SMTP server did not start")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.process = None

    def received(self):
        """Every mail kept, as (recipients, Message-ID, moment kept)."""
        mails = []
        for envelope in sorted(glob.glob(os.path.join(self.folder, "run-*", "*.json"))):
            with open(envelope) as f:
                to = json.load(f)["to"]
            with open(envelope[:-5] + ".eml", "rb") as f:
                message = email.message_from_binary_file(f, policy=email.policy.default)
            mails.append((to, str(message.get("Message-ID", "")).strip(), os.path.getmtime(envelope)))
        return mails


async def serve(folder, address, port):
    sys.path.insert(0, SUPPORT)
    import smtp_server
    from aiosmtpd.smtp import SMTP  # noqa: F401  (the tests' module needs it loaded)

    arguments = argparse.Namespace(folder=folder, user=USER, password=PASSWORD, refuse_rcpt="", lifetime=86400.0,
                                   answer_delay=0.0, greet_delay=0.0, accept_delay=0.0, drop_at_data=0,
                                   hang_after_data=False)
    handler = smtp_server.Handler(arguments)
    authenticator = smtp_server.make_authenticator(arguments)
    connections = [0]

    def factory():
        connections[0] += 1
        return smtp_server.SlowSMTP(arguments, connections[0], handler, hostname="velmora-office",
                                    auth_required=True, auth_require_tls=False, authenticator=authenticator)

    server = await asyncio.get_running_loop().create_server(factory, address, port, reuse_address=True)
    print(port, flush=True)
    # Ends when the bench closes our standard input, or is gone.
    await asyncio.get_running_loop().run_in_executor(None, sys.stdin.read)
    server.close()


if __name__ == "__main__":
    sys.dont_write_bytecode = True   # nothing left in the source tree
    # As the tests' server: login without TLS is meant here.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    asyncio.run(serve(sys.argv[1], sys.argv[2], int(sys.argv[3])))
