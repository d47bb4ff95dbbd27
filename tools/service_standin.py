#!/usr/bin/env python3
"""A stand-in for the blog service's authentication endpoints, for tests and the demo.

Serves POST /api/authenticate on 127.0.0.1 for the accounts of a JSON fixture and can
misbehave on request (--scenario). For the browser sign-in it also serves the OAuth 2
authorize page (GET /oauth2/authorize, approving at once), the token endpoint
(POST /v2/oauth2/token) and the blog list (GET /v2/user/info) for one account of the
fixture. A refresh token is good for one renewal: a used one is refused with invalid_grant.
Prints "PORT <n>" once listening. Standard library only.
"""

import argparse
import hashlib
import json
import secrets
import socket
import struct
import sys
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from xml.sax.saxutils import escape

SCENARIOS = (
    "ok", "refuse", "hang", "slow", "reset", "huge", "empty", "redirect",
    "invalid-xml", "forbidden-empty", "no-blogs",
    "trickle", "stall", "close-headers", "billion-laughs", "external-entity",
    # The browser sign-in: the authorize page denies, or answers with another state; the
    # token endpoint refuses every refresh; the blog list is not JSON, or reports an error.
    "oauth-deny", "oauth-wrong-state", "refresh-refused", "userinfo-invalid",
    "userinfo-meta-error", "token-hang",
    # The token endpoint closes the connection before any answer.
    "token-close",
    # The service's sign-in errors that have a next step: the authorize page refuses the
    # redirect address; the token endpoint asks for one among several registered.
    "oauth-redirect-mismatch", "token-redirect-multiple",
)
MULTIPLE_REDIRECTS = "A redirect URI must be supplied when multiple redirect URIs are registered"
BLOG_ATTRIBUTES = ("title", "is-admin", "name", "url", "type", "private-id", "is-primary")
ATTRIBUTE_ESCAPES = {'"': "&quot;", "\n": "&#10;", "\r": "&#13;", "\t": "&#9;"}
HUGE_BYTES = 33 * 1024 * 1024

# Ten levels of ten references: 10^10 "lol"s if a parser expanded them all.
BILLION_LAUGHS = (
    b'<?xml version="1.0"?>\n<!DOCTYPE tumblr [\n <!ENTITY lol0 "lol">\n'
    + b"".join(b' <!ENTITY lol%d "%s">\n' % (n, b"".join(b"&lol%d;" % (n - 1) for _ in range(10)))
               for n in range(1, 11))
    + b']>\n<tumblr version="1.0">\n  <tumblelog title="&lol10;" name="laughs" is-admin="1"/>\n'
    + b"  <tumblelog title=\"x\">&lol10;</tumblelog>\n</tumblr>\n")
EXTERNAL_ENTITY = (
    b'<?xml version="1.0"?>\n<!DOCTYPE tumblr [\n <!ENTITY secret SYSTEM "file:///etc/passwd">\n]>\n'
    b'<tumblr version="1.0">\n  <tumblelog title="leak" name="leak" is-admin="1">&secret;'
    b"</tumblelog>\n</tumblr>\n")


def account_xml(blogs):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<tumblr version="1.0">']
    for blog in blogs:
        attributes = "".join(
            ' %s="%s"' % (name, escape(str(blog[name]), ATTRIBUTE_ESCAPES))
            for name in BLOG_ATTRIBUTES if name in blog)
        lines.append("  <tumblelog%s/>" % attributes)
    lines.append("</tumblr>")
    return ("\n".join(lines) + "\n").encode("utf-8")


def user_info_json(blogs, user_name=None):
    """The account's blogs in the v2 /user/info shape; keys the fixture lacks stay out."""
    entries = []
    for index, blog in enumerate(blogs):
        entry = {key: blog[key] for key in ("name", "title", "url", "type", "uuid") if key in blog}
        entry.update(admin=blog.get("is-admin") == "1", primary=index == 0, followers=0,
                     tweet="N")
        entries.append(entry)
    name = entries[0].get("name", "") if entries else ""
    if user_name is not None:
        name = user_name
    return json_body({"meta": {"status": 200, "msg": "OK"},
                      "response": {"user": {"following": 0, "default_post_format": "html",
                                            "name": name, "likes": 0, "blogs": entries}}})


AVATAR_KINDS = ("png", "slow", "huge", "not-image", "wide", "redirect-http",
                "redirect-https", "redirect-loop", "404", "hang")
AVATAR_LAST_MODIFIED = "Sat, 02 Jan 2027 10:00:00 GMT"


def png_bytes(width, height, rgb, rows=None):
    """A PNG of one colour (or of the given RGB rows), standard library only."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    if rows is None:
        rows = [bytes(rgb) * width] * height
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"".join(b"\x00" + row for row in rows)))
            + chunk(b"IEND", b""))


def avatar_png(name, size, photo=False):
    digest = hashlib.sha256(name.encode("utf-8")).digest()
    if not photo:
        return png_bytes(size, size, digest[:3])
    # Every pixel its own: as hard to compress as a photo gets.
    rows = [hashlib.shake_256(digest + bytes([y])).digest(3 * size) for y in range(size)]
    return png_bytes(size, size, None, rows)


def avatar_etag(name, size):
    return '"av-%s"' % hashlib.sha256(("%s/%d" % (name, size)).encode("utf-8")).hexdigest()[:16]


def json_body(value):
    return json.dumps(value, ensure_ascii=False).encode("utf-8")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ServiceStandIn/1.0"

    def log_message(self, format, *args):  # keep stderr quiet; the record file is the log
        pass

    def record(self, fields, body_length):
        server = self.server
        entry = {
            "method": self.command,
            "path": self.path,
            "version": self.request_version,
            "headers": [[name, value] for name, value in self.headers.items()],
            "fields": [[name, value] for name, value in fields],
            "body_length": body_length,
        }
        if "/avatar/" in self.path:
            # How many avatar requests were being answered when this one came, itself included.
            entry["avatars_in_flight"] = server.avatars_in_flight
        with server.record_lock:
            server.requests += 1
            if server.record_file:
                with open(server.record_file, "a", encoding="utf-8") as out:
                    out.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def read_form(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        text = body.decode("utf-8", errors="replace")
        return urllib.parse.parse_qsl(text, keep_blank_values=True), len(body)

    def answer(self, status, body=b"", content_type="text/plain; charset=utf-8", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if body:
            self.wfile.write(body)

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if path.startswith("/v2/blog/") and "/avatar/" in path:
            with self.server.record_lock:
                self.server.avatars_in_flight += 1
            try:
                self.record([], 0)
                self.avatar(path)
            finally:
                with self.server.record_lock:
                    self.server.avatars_in_flight -= 1
            return
        self.record([], 0)
        if path == "/oauth2/authorize":
            self.authorize()
        elif path == "/v2/user/info":
            self.user_info()
        else:
            self.answer(404, b"Not found")

    def avatar(self, path):
        """GET /v2/blog/{name}/avatar/{size}: a PNG of the blog's own colour, with an ETag
        and Last-Modified; a blog named in --avatar misbehaves as told."""
        parts = path.split("/")
        if len(parts) != 6 or parts[4] != "avatar" or not parts[5].isdigit():
            return self.answer(404, b"Not found")
        name = urllib.parse.unquote(parts[3])
        size = int(parts[5])
        kind = self.server.avatar_kinds.get(name, "png")
        if self.server.avatar_delay > 0:
            time.sleep(self.server.avatar_delay)
        origin = "127.0.0.1:%d" % self.server.server_address[1]
        if kind == "404":
            return self.answer(404, b"Not found")
        if kind == "hang":
            return self.hang()
        if kind == "slow":
            # Far longer than the test's time-out, but sending nothing meanwhile.
            time.sleep(self.server.avatar_slow)
        if kind == "redirect-http":
            return self.answer(302, extra=[("Location", "http://%s/avatars/%s.png" % (origin, name))])
        if kind == "redirect-https":
            return self.answer(302, extra=[("Location", "https://%s/avatars/%s.png" % (origin, name))])
        if kind == "redirect-loop":
            return self.answer(302, extra=[("Location", path)])
        if kind == "not-image":
            return self.answer(200, b"<html>no picture here</html>" * 8,
                               content_type="text/html; charset=utf-8")
        if kind == "huge":
            return self.answer(200, b"\x89PNG\r\n\x1a\n" + b"\x00" * (300 * 1024),
                               content_type="image/png")
        if kind == "wide":
            # Small on the wire, 4096 x 4096 once decoded.
            return self.answer(200, png_bytes(4096, 4096, (1, 2, 3)), content_type="image/png")
        etag = avatar_etag(name, size)
        if self.headers.get("If-None-Match") == etag:
            return self.answer(304, extra=[("ETag", etag)])
        self.answer(200, avatar_png(name, size, self.server.avatar_photo), content_type="image/png",
                    extra=[("ETag", etag), ("Last-Modified", AVATAR_LAST_MODIFIED)])

    def answer_json(self, status, value, body=None):
        self.answer(status, json_body(value) if body is None else body,
                    content_type="application/json")

    def authorize(self):
        server = self.server
        query = dict(urllib.parse.parse_qsl(urllib.parse.urlsplit(self.path).query,
                                            keep_blank_values=True))
        redirect_uri = query.get("redirect_uri", "")
        if (query.get("client_id") != server.client_id or query.get("response_type") != "code"
                or not redirect_uri.startswith(("http://", "https://"))):
            self.answer(400, b"Bad authorization request")
            return
        state = query.get("state", "")
        if server.scenario == "oauth-deny":
            answer = {"error": "access_denied", "state": state}
        elif server.scenario == "oauth-redirect-mismatch":
            answer = {"error": "redirect_url_mismatch", "state": state}
        else:
            code = secrets.token_urlsafe(16)
            with server.oauth_lock:
                server.codes[code] = redirect_uri
            if server.scenario == "oauth-wrong-state":
                state = "not-" + state
            answer = {"code": code, "state": state}
        separator = "&" if "?" in redirect_uri else "?"
        location = redirect_uri + separator + urllib.parse.urlencode(answer)
        # No body: a client that follows at the headers would cut the body off, and Qt's
        # then sends the request a second time.
        self.answer(302, extra=[("Location", location)])

    def issue_tokens(self):
        server = self.server
        access = server.fixed_access_token or secrets.token_urlsafe(24)
        refresh = server.fixed_refresh_token or secrets.token_urlsafe(24)
        server.access_tokens[access] = time.time() + server.expires_in
        server.refresh_tokens.add(refresh)
        self.answer_json(200, {"access_token": access, "expires_in": server.expires_in,
                               "id_token": False, "refresh_token": refresh,
                               "scope": "basic offline_access", "token_type": "bearer"})

    def token(self, fields):
        server = self.server
        form = dict(fields)
        if (form.get("client_id") != server.client_id
                or form.get("client_secret") != server.client_secret):
            self.answer_json(401, {"error": "invalid_client"})
            return
        grant = form.get("grant_type")
        if server.scenario == "token-redirect-multiple" and grant == "authorization_code":
            self.answer_json(400, {"error": "invalid_request", "error_description": MULTIPLE_REDIRECTS})
            return
        if grant == "refresh_token":
            server.delay()
        with server.oauth_lock:
            if grant == "authorization_code":
                redirect_uri = server.codes.pop(form.get("code", ""), None)
                if redirect_uri is None or redirect_uri != form.get("redirect_uri"):
                    self.answer_json(400, {"error": "invalid_grant"})
                    return
                self.issue_tokens()
            elif grant == "refresh_token":
                refresh = form.get("refresh_token", "")
                if server.scenario == "refresh-refused" or refresh not in server.refresh_tokens:
                    self.answer_json(401, {"error": "invalid_grant"})
                    return
                server.refresh_tokens.discard(refresh)
                self.issue_tokens()
            else:
                self.answer_json(400, {"error": "unsupported_grant_type"})

    def user_info(self):
        server = self.server
        server.delay()
        authorization = self.headers.get("Authorization", "")
        token = authorization[7:] if authorization.startswith("Bearer ") else ""
        with server.oauth_lock:
            valid = server.access_tokens.get(token, 0) > time.time()
        if not valid:
            self.answer_json(401, {"meta": {"status": 401, "msg": "Unauthorized"},
                                   "response": []})
        elif server.scenario == "userinfo-invalid":
            self.answer(200, b"<html><body>Not the blog list</body></html>",
                        content_type="text/html; charset=utf-8")
        elif server.scenario == "userinfo-meta-error":
            self.answer_json(200, {"meta": {"status": 500, "msg": "Internal Server Error"},
                                   "response": {}})
        else:
            self.answer_json(200, None, body=user_info_json(server.oauth_blogs, server.user_name))

    def do_POST(self):
        fields, length = self.read_form()
        self.record(fields, length)
        scenario = self.server.scenario
        if urllib.parse.urlsplit(self.path).path == "/v2/oauth2/token":
            if scenario == "token-hang":
                self.hang()
                return
            if scenario == "token-close":
                self.close_now(reset=False)
                return
            self.token(fields)
            return
        if self.path == "/api/authenticate" and scenario == "redirect":
            self.answer(302, b"Moved", extra=[("Location", "/api/elsewhere")])
            return
        if self.path not in ("/api/authenticate", "/api/elsewhere"):
            self.answer(404, b"Not found")
            return
        if scenario == "refuse":
            self.close_now(reset=False)
            return
        if scenario == "hang":
            self.hang()
            return
        if scenario == "forbidden-empty":
            self.answer(403)
            return
        form = dict(fields)
        account = self.server.accounts.get(form.get("email", "").lower())
        if account is None or account.get("password") != form.get("password"):
            self.answer(403, b"Invalid credentials")
            return
        if scenario == "empty":
            self.answer(200, b"", content_type="text/xml; charset=utf-8")
        elif scenario == "no-blogs":
            self.answer(200, account_xml([]), content_type="text/xml; charset=utf-8")
        elif scenario == "invalid-xml":
            self.answer(200, b'<tumblr version="1.0"><tumblelog title="x"></tumblr',
                        content_type="text/xml; charset=utf-8")
        elif scenario == "slow":
            self.trickle(account_xml(account.get("blogs", [])))
        elif scenario == "reset":
            self.reset_mid_body(account_xml(account.get("blogs", [])))
        elif scenario == "huge":
            self.huge()
        elif scenario == "trickle":
            self.trickle(account_xml(account.get("blogs", [])), step=1, pause=1.0)
        elif scenario == "stall":
            # Half the reply, then silence with the connection open.
            body = account_xml(account.get("blogs", []))
            self.send_response(200)
            self.send_header("Content-Type", "text/xml; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.hang()
        elif scenario == "close-headers":
            # A status line and half a header, then the connection goes away.
            self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/x")
            self.wfile.flush()
            self.close_now(reset=False)
        elif scenario == "billion-laughs":
            self.answer(200, BILLION_LAUGHS, content_type="text/xml; charset=utf-8")
        elif scenario == "external-entity":
            self.answer(200, EXTERNAL_ENTITY, content_type="text/xml; charset=utf-8")
        else:
            self.answer(200, account_xml(account.get("blogs", [])),
                        content_type="text/xml; charset=utf-8")

    def close_now(self, reset):
        if reset:
            # SO_LINGER with a zero time-out makes close() send RST.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                       struct.pack("ii", 1, 0))
        self.close_connection = True
        self.connection.close()

    def hang(self):
        # Keep the connection open without a word until the client goes away.
        self.connection.settimeout(1.0)
        while not self.server.stopping.is_set():
            try:
                if self.connection.recv(1024) == b"":
                    break
            except socket.timeout:
                continue
            except OSError:
                break
        self.close_connection = True

    def trickle(self, body, step=16, pause=0.02):
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.flush()
        try:
            for start in range(0, len(body), step):
                if self.server.stopping.is_set():
                    break
                self.wfile.write(body[start:start + step])
                self.wfile.flush()
                time.sleep(pause)
        except OSError:  # the client gave up
            self.close_connection = True

    def reset_mid_body(self, body):
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body) + 1000))
        self.end_headers()
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        time.sleep(0.1)
        self.close_now(reset=True)

    def huge(self):
        # No Content-Length: the client only learns the size as the bytes arrive.
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Connection", "close")
        self.end_headers()
        chunk = b"<!--" + b"x" * (64 * 1024 - 7) + b"-->"
        sent = 0
        try:
            self.wfile.write(b'<tumblr version="1.0">')
            while sent < HUGE_BYTES:
                self.wfile.write(chunk)
                sent += len(chunk)
            self.wfile.write(b"</tumblr>")
        except OSError:
            pass
        self.close_connection = True


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--accounts", required=True, help="JSON fixture of accounts")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--scenario", default="ok", choices=SCENARIOS)
    parser.add_argument("--record", help="append every request to this file as JSON lines")
    parser.add_argument("--client-id", default="demo-key", help="the application key")
    parser.add_argument("--client-secret", default="demo-secret",
                        help="the application secret")
    parser.add_argument("--expires-in", type=int, default=120,
                        help="access token lifetime in seconds (short, so refreshes happen)")
    parser.add_argument("--access-token", help="issue this access token (a hostile service)")
    parser.add_argument("--refresh-token", help="issue this refresh token")
    parser.add_argument("--valid-refresh-token", action="append", default=[],
                        help="a refresh token issued earlier; each is good for one renewal")
    parser.add_argument("--oauth-delay", type=float, default=0.0,
                        help="seconds a renewal and the blog list take to answer: long enough "
                             "for another client to act meanwhile")
    parser.add_argument("--user-name",
                        help="the account's name in /v2/user/info (default: its first blog's)")
    parser.add_argument("--oauth-account",
                        help="e-mail of the account the browser signs in (default: the first)")
    parser.add_argument("--avatar", action="append", default=[], metavar="NAME=KIND",
                        help="blog NAME's avatar misbehaves: " + ", ".join(AVATAR_KINDS))
    parser.add_argument("--avatar-delay", type=float, default=0.0,
                        help="seconds before every avatar's answer")
    parser.add_argument("--avatar-photo", action="store_true",
                        help="every avatar of pixels of their own, as incompressible as a photo")
    parser.add_argument("--avatar-slow", type=float, default=5.0,
                        help="seconds a 'slow' avatar stays silent")
    args = parser.parse_args()

    with open(args.accounts, encoding="utf-8") as source:
        fixture = json.load(source)
    accounts = {a["email"].lower(): a for a in fixture.get("accounts", [])}

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.accounts = accounts
    server.scenario = args.scenario
    server.record_file = args.record
    server.record_lock = threading.Lock()
    server.requests = 0
    server.stopping = threading.Event()
    server.client_id = args.client_id
    server.client_secret = args.client_secret
    server.expires_in = args.expires_in
    server.fixed_access_token = args.access_token
    server.fixed_refresh_token = args.refresh_token
    first = fixture.get("accounts", [{}])[0] if fixture.get("accounts") else {}
    oauth_account = accounts.get((args.oauth_account or "").lower(), first)
    server.oauth_blogs = oauth_account.get("blogs", [])
    server.user_name = args.user_name
    server.oauth_lock = threading.Lock()
    server.codes = {}
    server.access_tokens = {}
    server.refresh_tokens = set(args.valid_refresh_token)
    server.avatars_in_flight = 0
    server.avatar_kinds = {}
    for item in args.avatar:
        name, _, kind = item.partition("=")
        if kind not in AVATAR_KINDS:
            parser.error("--avatar %s: unknown kind" % item)
        server.avatar_kinds[name] = kind
    server.avatar_delay = args.avatar_delay
    server.avatar_slow = args.avatar_slow
    server.avatar_photo = args.avatar_photo
    server.delay = lambda: time.sleep(args.oauth_delay) if args.oauth_delay > 0 else None

    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.stopping.set()
        server.server_close()


if __name__ == "__main__":
    sys.exit(main())
