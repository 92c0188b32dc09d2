"""SMTP server on loopback for the mail tests.

Accepts AUTH LOGIN for one account and stores every message it receives in a
folder: NNNN.eml holds the raw content bytes, NNNN.json the envelope. Prints
its port on stdout once it listens. It stops by itself after --lifetime
seconds, or as soon as stdin closes (the test process went away), so a
crashed test leaves nothing running.

With --starttls it offers STARTTLS with the certificate in tls/ (signed by
tls/ca.pem). A slow provider: --answer-delay puts that many seconds before
every answer, --greet-delay more before the greeting, --accept-delay that
many between the final dot and the answer to it (the message is kept at
once). --drop-at-data N closes
the connection at the Nth message, after its final dot, without answering
and without keeping it. Each message's envelope names the connection
(counted from 1) it came over. With --strip-starttls-to PORT it is no server but a relay in
front of the server on PORT that removes STARTTLS from the server's EHLO
reply, as a machine in the middle would.
"""

import argparse
import asyncio
import json
import logging
import os
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--folder", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--lifetime", type=float, default=120.0)
    parser.add_argument("--refuse-rcpt", default="")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--starttls", action="store_true")
    parser.add_argument("--strip-starttls-to", type=int, default=0)
    parser.add_argument("--answer-delay", type=float, default=0.0)
    parser.add_argument("--greet-delay", type=float, default=0.0)
    parser.add_argument("--accept-delay", type=float, default=0.0)
    parser.add_argument("--drop-at-data", type=int, default=0)
    behaviour = parser.add_mutually_exclusive_group()
    # Accepts the connection and never greets.
    behaviour.add_argument("--hang", action="store_true")
    # Takes the whole message and never answers the final dot.
    behaviour.add_argument("--hang-after-data", action="store_true")
    return parser.parse_args()


class Handler:
    def __init__(self, arguments):
        self.arguments = arguments
        self.count = 0
        self.data_commands = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address == self.arguments.refuse_rcpt:
            return "550 5.1.1 Recipient refused"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.arguments.hang_after_data:
            await asyncio.sleep(self.arguments.lifetime)
        self.data_commands += 1
        if self.data_commands == self.arguments.drop_at_data:
            # Gone before answering: the message is not kept. Closing the
            # connection cancels this coroutine.
            server.transport.close()
            await asyncio.sleep(self.arguments.lifetime)
        self.count += 1
        base = os.path.join(self.arguments.folder, "%04d" % self.count)
        with open(base + ".eml", "wb") as raw:
            raw.write(envelope.original_content)
        # The envelope file comes last and by rename: once it is there, the
        # message is complete.
        with open(base + ".tmp", "w", encoding="utf-8") as meta:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos, "connection": server.connection_number}, meta)
        os.replace(base + ".tmp", base + ".json")
        # Kept, and said so only later.
        if self.arguments.accept_delay:
            await asyncio.sleep(self.arguments.accept_delay)
        return "250 Message accepted"


def make_authenticator(arguments):
    def authenticate(server, session, envelope, mechanism, auth_data):
        good = (
            mechanism == "LOGIN"
            and isinstance(auth_data, LoginPassword)
            and auth_data.login == os.fsencode(arguments.user)
            and auth_data.password == os.fsencode(arguments.password)
        )
        return AuthResult(success=good, handled=False)

    return authenticate


class SlowSMTP(SMTP):
    """Puts the delays of the arguments before the last line of each answer."""

    def __init__(self, arguments, connection_number, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.arguments = arguments
        self.connection_number = connection_number
        self.greeted = False

    async def push(self, status):
        text = status if isinstance(status, str) else status.decode("ascii", "replace")
        if len(text) < 4 or text[3] != "-":
            delay = self.arguments.answer_delay
            if not self.greeted:
                self.greeted = True
                delay += self.arguments.greet_delay
            if delay:
                await asyncio.sleep(delay)
        await super().push(status)


async def hold_silently(reader, writer):
    await asyncio.get_running_loop().create_future()


TLS_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tls")


def tls_context():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(TLS_FOLDER, "server.pem"), os.path.join(TLS_FOLDER, "server.key"))
    return context


async def pipe(reader, writer, strip):
    try:
        while True:
            line = await reader.readline()
            if not line:
                break
            if strip and line[4:].strip().upper() == b"STARTTLS":
                continue
            writer.write(line)
            await writer.drain()
    except (ConnectionError, asyncio.IncompleteReadError):
        pass
    finally:
        writer.close()


def stripping_relay(target_port):
    async def relay(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pipe(server_reader, client_writer, True), pipe(client_reader, server_writer, False))

    return relay


async def serve(arguments):
    loop = asyncio.get_running_loop()
    if arguments.hang:
        server = await asyncio.start_server(hold_silently, "127.0.0.1", arguments.port)
    elif arguments.strip_starttls_to:
        server = await asyncio.start_server(stripping_relay(arguments.strip_starttls_to), "127.0.0.1", arguments.port)
    else:
        handler = Handler(arguments)
        authenticator = make_authenticator(arguments)
        connections = [0]

        def factory():
            connections[0] += 1
            return SlowSMTP(
                arguments,
                connections[0],
                handler,
                hostname="velmora-test",
                auth_required=True,
                auth_require_tls=False,
                authenticator=authenticator,
                tls_context=tls_context() if arguments.starttls else None,
            )

        server = await loop.create_server(factory, "127.0.0.1", arguments.port, reuse_address=True)

    finished = loop.create_future()
    loop.call_later(arguments.lifetime, finished.set_result, None)
    loop.add_reader(sys.stdin.fileno(), stop_at_end_of_input, loop, finished)

    print(server.sockets[0].getsockname()[1], flush=True)
    await finished
    server.close()


def stop_at_end_of_input(loop, finished):
    if os.read(sys.stdin.fileno(), 4096):
        return
    loop.remove_reader(sys.stdin.fileno())
    if not finished.done():
        finished.set_result(None)


def main():
    # Login without TLS is what a loopback test wants; aiosmtpd warns of it
    # at every connection.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    asyncio.run(serve(parse_arguments()))


if __name__ == "__main__":
    main()
