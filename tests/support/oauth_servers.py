"""An OAuth 2.0 provider on loopback for the tests of the mail sign-in.

Two servers in one process, sharing their tokens:

- an authorization server over HTTP: /authorize answers the browser with a
  redirect to the loopback address it was given, carrying a code and the
  state; /token trades a code for tokens (checking the PKCE verifier, the
  redirect address and the client) and a refresh token for new ones, with
  rotation: a refresh token serves once, and its answer brings the next;
- an SMTP server (aiosmtpd) that offers STARTTLS with the certificate in
  tls/ (signed by tls/ca.pem), asks for a login over TLS and accepts only
  XOAUTH2 with an access token it issued, unexpired, for the account's user.

Prints "HTTP_PORT SMTP_PORT" once both listen. Reads commands on stdin, one
a line, and answers each with one line of JSON on stdout:

  expire        every access token issued so far is expired
  revoke        every token issued so far is revoked
  tamper-state  the next redirect carries a state other than the one asked
  deny          the next redirect carries access_denied instead of a code
  state         the tokens, grants, logins and mails so far

It stops at the end of stdin (the test went away) or after --lifetime seconds.
"""

import argparse
import asyncio
import base64
import hashlib
import json
import logging
import os
import secrets
import ssl
import sys
import threading
import time
import warnings
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlencode, urlsplit

from aiosmtpd.smtp import MISSING, SMTP, AuthResult

TLS_FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tls")


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--client-id", required=True)
    parser.add_argument("--client-secret", default="")
    parser.add_argument("--user", required=True)
    parser.add_argument("--token-seconds", type=int, default=3600)
    parser.add_argument("--lifetime", type=float, default=120.0)
    return parser.parse_args()


def challenge_of(verifier):
    digest = hashlib.sha256(verifier.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


class Provider:
    """The tokens and what happened to them, shared by both servers."""

    def __init__(self, arguments):
        self.arguments = arguments
        self.lock = threading.Lock()
        self.codes = {}      # code -> what the authorization request said
        self.access = {}     # access token -> the time it expires
        self.refresh = set() # refresh tokens still good
        self.grants = {"authorization_code": 0, "refresh_token": 0, "refused": 0}
        self.logins = {"accepted": 0, "refused": 0}
        self.mails = []
        self.tamper_state = False
        self.deny = False

    def issue(self):
        access = secrets.token_urlsafe(32)
        refresh = secrets.token_urlsafe(32)
        self.access[access] = time.time() + self.arguments.token_seconds
        self.refresh.add(refresh)
        return {
            "access_token": access,
            "token_type": "Bearer",
            "expires_in": self.arguments.token_seconds,
            "refresh_token": refresh,
        }

    def authorize(self, query):
        """The redirect's address, or None for a request to refuse."""
        redirect = query.get("redirect_uri", "")
        target = urlsplit(redirect)
        if (
            query.get("response_type") != "code"
            or query.get("client_id") != self.arguments.client_id
            or query.get("code_challenge_method") != "S256"
            or len(query.get("code_challenge", "")) < 43
            or not query.get("state")
            or target.scheme != "http"
            or target.hostname not in ("localhost", "127.0.0.1")
        ):
            return None
        with self.lock:
            state = query["state"] + ("-altro" if self.tamper_state else "")
            self.tamper_state = False
            if self.deny:
                self.deny = False
                answer = {"error": "access_denied", "error_description": "L'utente ha rifiutato", "state": state}
            else:
                code = secrets.token_urlsafe(24)
                self.codes[code] = {"challenge": query["code_challenge"], "redirect_uri": redirect}
                answer = {"code": code, "state": state}
        return redirect + "?" + urlencode(answer)

    def token(self, form):
        """(status, answer) of the token endpoint."""
        if form.get("client_id") != self.arguments.client_id or (
            self.arguments.client_secret and form.get("client_secret") != self.arguments.client_secret
        ):
            return 401, {"error": "invalid_client"}
        grant = form.get("grant_type")
        with self.lock:
            if grant == "authorization_code":
                asked = self.codes.pop(form.get("code", ""), None)
                good = (
                    asked is not None
                    and asked["redirect_uri"] == form.get("redirect_uri")
                    and asked["challenge"] == challenge_of(form.get("code_verifier", ""))
                )
            elif grant == "refresh_token":
                used = form.get("refresh_token", "")
                good = used in self.refresh
                self.refresh.discard(used)
            else:
                return 400, {"error": "unsupported_grant_type"}
            if not good:
                self.grants["refused"] += 1
                return 400, {"error": "invalid_grant", "error_description": "Token non valido o revocato"}
            self.grants[grant] += 1
            return 200, self.issue()

    def login(self, blob):
        """Whether an XOAUTH2 answer names the user and a good access token."""
        parts = blob.split(b"\x01")
        expected = [b"user=" + self.arguments.user.encode("utf-8"), b"auth=Bearer "]
        with self.lock:
            good = (
                len(parts) == 4
                and parts[0] == expected[0]
                and parts[1].startswith(expected[1])
                and parts[2:] == [b"", b""]
                and self.access.get(parts[1][len(expected[1]):].decode("ascii", "replace"), 0) > time.time()
            )
            self.logins["accepted" if good else "refused"] += 1
        return good

    def command(self, line):
        with self.lock:
            if line == "expire":
                for token in self.access:
                    self.access[token] = 0
            elif line == "revoke":
                self.access.clear()
                self.refresh.clear()
            elif line == "tamper-state":
                self.tamper_state = True
            elif line == "deny":
                self.deny = True
            elif line == "state":
                return {
                    "refresh": sorted(self.refresh),
                    "grants": self.grants,
                    "logins": self.logins,
                    "mails": self.mails,
                }
            else:
                return {"error": "unknown command " + line}
            return {"done": line}


def http_handler(provider):
    class Handler(BaseHTTPRequestHandler):
        def log_message(self, *arguments):
            pass

        def answer(self, status, body, headers=()):
            data = json.dumps(body).encode("utf-8")
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            for name, value in headers:
                self.send_header(name, value)
            self.end_headers()
            self.wfile.write(data)

        def do_GET(self):
            address = urlsplit(self.path)
            if address.path != "/authorize":
                return self.answer(404, {"error": "not_found"})
            query = {name: values[0] for name, values in parse_qs(address.query).items()}
            redirect = provider.authorize(query)
            if redirect is None:
                return self.answer(400, {"error": "invalid_request"})
            self.answer(302, {}, [("Location", redirect)])

        def do_POST(self):
            if urlsplit(self.path).path != "/token":
                return self.answer(404, {"error": "not_found"})
            length = int(self.headers.get("Content-Length", "0"))
            form = {name: values[0] for name, values in parse_qs(self.rfile.read(length).decode("ascii")).items()}
            self.answer(*provider.token(form))

    return Handler


class MailHandler:
    def __init__(self, provider):
        self.provider = provider

    async def auth_XOAUTH2(self, server, arguments):
        if len(arguments) == 1:
            blob = await server.challenge_auth("")
            if blob is MISSING:
                return AuthResult(success=False, handled=True)
        else:
            try:
                blob = base64.b64decode(arguments[1], validate=True)
            except ValueError:
                return AuthResult(success=False, handled=False, message="501 5.5.2 Can't decode base64")
        if self.provider.login(blob):
            return AuthResult(success=True)
        return AuthResult(success=False, handled=False, message="535 5.7.3 Authentication unsuccessful")

    async def handle_DATA(self, server, session, envelope):
        with self.provider.lock:
            self.provider.mails.append(
                {
                    "from": envelope.mail_from,
                    "to": envelope.rcpt_tos,
                    "raw": envelope.original_content.decode("utf-8", "replace"),
                }
            )
        return "250 Message accepted"


def tls_context():
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(os.path.join(TLS_FOLDER, "server.pem"), os.path.join(TLS_FOLDER, "server.key"))
    return context


async def serve(arguments):
    loop = asyncio.get_running_loop()
    provider = Provider(arguments)
    web = ThreadingHTTPServer(("127.0.0.1", 0), http_handler(provider))
    web.daemon_threads = True
    threading.Thread(target=web.serve_forever, daemon=True).start()

    handler = MailHandler(provider)

    def factory():
        return SMTP(
            handler,
            hostname="velmora-oauth-test",
            auth_required=True,
            auth_require_tls=True,
            auth_exclude_mechanism=["LOGIN", "PLAIN"],
            tls_context=tls_context(),
        )

    mail = await loop.create_server(factory, "127.0.0.1", 0)

    finished = loop.create_future()
    loop.call_later(arguments.lifetime, lambda: finished.done() or finished.set_result(None))
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)

    async def commands():
        while True:
            line = await reader.readline()
            if not line:
                break
            print(json.dumps(provider.command(line.decode("utf-8").strip())), flush=True)
        if not finished.done():
            finished.set_result(None)

    print(web.server_address[1], mail.sockets[0].getsockname()[1], flush=True)
    task = asyncio.ensure_future(commands())
    await finished
    task.cancel()
    mail.close()
    web.shutdown()


def main():
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    asyncio.run(serve(parse_arguments()))


if __name__ == "__main__":
    main()
