#!/usr/bin/env python3
"""Imports a bookmark file written by Linkwright into real browsers and counts, in each
browser's own favicon store, the blog links that show their blog's picture.

The file is made as a user makes it: the command line signs in to the service stand-in,
which also serves the avatars, for an account of many blogs. Then each browser imports it
into a fresh profile, with no window:
  - Chromium on its first run, from the initial preferences' import_bookmarks_from_file.
    Debian's Chromium reads them from /etc/chromium/master_preferences only, so the run
    gets its own file there through a private mount namespace (unshare); the machine's
    file is never touched.
  - Firefox ESR on start-up, from browser.places.importBookmarksHTML and
    browser.bookmarks.file in the profile's user.js; once its databases stop growing
    Firefox is asked to quit through Marionette, then places.sqlite and favicons.sqlite
    are read.
A blog link (a link inside a blog's folder) counts when the browser keeps an icon for its
address that shows the ICON the file gives it: boxed to the same size, it is nearer to
that blog's avatar than to any other blog's (Chromium keeps imported icons at 16 x 16).

Prints one row per browser. Exit status: 0 when every browser found reached the share
(95 % by default) and at least one was found; 1 when one fell short or failed to import, or
none was found (then nothing is proven). A browser that is not installed is reported as
skipped. Standard library only.
"""

import argparse
import base64
import html.parser
import json
import os
import shutil
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PASSWORD = "many"
EMAIL = "many@example.com"
CHROMIUM_PREFS = "/etc/chromium/master_preferences"


def account_fixture(count):
    """count blogs: most administered, some not, one private, a few with non-ASCII titles."""
    blogs = []
    for n in range(count):
        name = "avatarblog%02d" % n
        blog = {"title": "Blog %02d" % n, "is-admin": "0" if n % 5 == 4 else "1", "name": name,
                "url": "http://%s.tumblr.com/" % name, "type": "public"}
        if n % 7 == 3:
            blog["title"] = "Café %02d – Ürün" % n
        if n == count - 1:
            blog.update(type="private", **{"private-id": "9%07d" % n})
            del blog["url"]
        blogs.append(blog)
    return {"accounts": [{"email": EMAIL, "password": PASSWORD, "blogs": blogs}]}


def make_bookmark_file(program, work, blogs, link_set, photo, avatars=True):
    home = os.path.join(work, "home")
    for sub in ("config/Corvantis", "data", "cache", "runtime"):
        os.makedirs(os.path.join(home, sub), exist_ok=True)
    os.chmod(os.path.join(home, "runtime"), 0o700)
    accounts = os.path.join(work, "accounts.json")
    with open(accounts, "w", encoding="utf-8") as out:
        json.dump(account_fixture(blogs), out, ensure_ascii=False)
    command = [sys.executable, os.path.join(HERE, "service_standin.py"), "--accounts", accounts,
               "--port", "0"]
    if photo:
        command.append("--avatar-photo")
    standin = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
    try:
        word, port = standin.stdout.readline().split()
        if word != "PORT":
            raise SystemExit("the stand-in did not start")
        base = "http://127.0.0.1:%s" % port
        conf = os.path.join(home, "config", "Corvantis", "Linkwright.conf")
        with open(conf, "w", encoding="utf-8") as out:
            out.write("[Service]\nBase%%20URL=%s\nAPI%%20Base%%20URL=%s\n\n"
                      "[HTTP%%20Proxy]\nMode=None\n\n[Links]\nAvatars=true\nSet=%s\n"
                      % (base, base, link_set))
        os.chmod(conf, 0o600)
        env = {key: value for key, value in os.environ.items()
               if key not in ("DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY")}
        env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
        path = os.path.join(work, "bookmarks.html")
        command = [program, "--create-html", path, "--email", EMAIL, "--password-stdin"]
        if not avatars:
            command.append("--no-avatars")
        run = subprocess.run(command, input=PASSWORD + "\n", env=env, capture_output=True, text=True,
                             timeout=120)
        if run.returncode != 0:
            raise SystemExit("linkwright failed (%d): %s" % (run.returncode, run.stderr.strip()))
        return path, (run.stdout + run.stderr).strip().splitlines()
    finally:
        standin.terminate()
        standin.wait()


class BookmarkReader(html.parser.HTMLParser):
    """Each link's folder path, address and ICON, read as a browser reads the file."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.folders = []
        self.pending = None
        self.in_h3 = False
        self.links = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "h3":
            self.in_h3, self.pending = True, ""
        elif tag == "dl" and self.pending is not None:
            self.folders.append(self.pending)
            self.pending = None
        elif tag == "a":
            self.links.append({"folders": tuple(self.folders), "url": attrs.get("href", ""),
                               "icon": attrs.get("icon")})

    def handle_endtag(self, tag):
        if tag == "h3":
            self.in_h3 = False
        elif tag == "dl" and self.folders:
            self.folders.pop()

    def handle_data(self, data):
        if self.in_h3:
            self.pending += data


def blog_links(path):
    reader = BookmarkReader()
    with open(path, encoding="utf-8") as source:
        reader.feed(source.read())
    # The top folder holds the account's links; a blog's folder sits inside it.
    return [link for link in reader.links if len(link["folders"]) >= 2]


def icon_bytes(data_url):
    if not data_url or not data_url.startswith("data:image/png;base64,"):
        return None
    return base64.b64decode(data_url.split(",", 1)[1])


def png_pixels(data):
    """(width, height, RGBA rows) of an 8-bit, non-interlaced PNG; None for anything else."""
    if not data or data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, idat, palette, alpha = 8, b"", None, None
    width = height = depth = colour = interlace = None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [body[i:i + 3] for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            alpha = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(colour)
    if depth != 8 or interlace != 0 or channels is None:
        return None
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                line[i] = (line[i] + guess) & 255
        previous = line
        rgba = bytearray()
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if colour == 0:
                rgba += bytes([px[0]] * 3) + b"\xff"
            elif colour == 2:
                rgba += px + b"\xff"
            elif colour == 3:
                rgba += palette[px[0]] + bytes([alpha[px[0]] if alpha and px[0] < len(alpha)
                                                else 255])
            elif colour == 4:
                rgba += bytes([px[0]] * 3) + px[1:2]
            else:
                rgba += px
        rows.append(bytes(rgba))
    return width, height, rows


def scaled(picture, width, height):
    """picture boxed down (or up) to width x height, as flat RGBA values."""
    source_width, source_height, rows = picture
    out = []
    for y in range(height):
        y0, y1 = y * source_height // height, max(y * source_height // height + 1,
                                                  (y + 1) * source_height // height)
        for x in range(width):
            x0, x1 = x * source_width // width, max(x * source_width // width + 1,
                                                    (x + 1) * source_width // width)
            cells = [rows[sy][sx * 4:sx * 4 + 4] for sy in range(y0, y1) for sx in range(x0, x1)]
            out.extend(sum(cell[k] for cell in cells) / len(cells) for k in range(4))
    return out


class AvatarMatcher:
    """Tells whether a browser's icon shows a given one of the file's icons.

    A browser may keep the icon at another size (Chromium keeps imported icons at 16 x 16)
    and resample it its own way, so no pixel needs to be equal: the icon shows the link's
    avatar when, boxed to the same size, it is nearer to that avatar than to any other
    blog's."""

    def __init__(self, file_icons):
        self.avatars = {data: png_pixels(data) for data in set(file_icons) if data}
        self.cache = {}

    def shows(self, mine, theirs):
        if not mine or not theirs:
            return False
        if theirs not in self.cache:
            picture = png_pixels(theirs)
            nearest = None
            if picture is not None:
                target = scaled(picture, picture[0], picture[1])
                distances = []
                for data, avatar in self.avatars.items():
                    if avatar is None:
                        continue
                    boxed = scaled(avatar, picture[0], picture[1])
                    distances.append((sum(abs(a - b) for a, b in zip(boxed, target)), data))
                distances.sort()
                if distances and (len(distances) == 1 or distances[0][0] < distances[1][0]):
                    nearest = distances[0][1]
            self.cache[theirs] = (nearest, picture[:2] if picture else None)
        return self.cache[theirs][0] == mine

    def sizes(self):
        return sorted({"%d x %d" % size for _, size in self.cache.values() if size})


def normal_url(url):
    parts = urllib.parse.urlsplit(url)
    return urllib.parse.urlunsplit((parts.scheme.lower(), parts.netloc.lower(), parts.path or "/",
                                    parts.query, parts.fragment))


def read_only(path):
    return sqlite3.connect("file:%s?mode=ro" % urllib.parse.quote(path), uri=True)


def version_of(command):
    try:
        out = subprocess.run([command, "--version"], capture_output=True, text=True, timeout=60)
    except OSError:
        return "?"
    text = out.stdout.strip().splitlines()[-1] if out.stdout.strip() else "?"
    return text.split(" built on ")[0]


def chromium_icons(binary, work, bookmark_file):
    """{address: PNG bytes} from a fresh Chromium profile, and the bookmarked addresses."""
    profile = os.path.join(work, "chromium")
    prefs = os.path.join(work, "initial_preferences.json")
    with open(prefs, "w", encoding="utf-8") as out:
        json.dump({"distribution": {"import_bookmarks": False,
                                    "import_bookmarks_from_file": bookmark_file,
                                    "make_chrome_default_for_user": False},
                   "browser": {"check_default_browser": False}}, out)
    browser = [binary, "--headless", "--no-sandbox", "--disable-gpu", "--force-first-run",
               "--user-data-dir=" + profile, "--dump-dom", "about:blank"]
    inner = 'mount --bind "$0" %s && exec "$@"' % CHROMIUM_PREFS
    # As root a mount namespace is enough; otherwise a user namespace maps us to root in it.
    for unshare in (["unshare", "-m"], ["unshare", "-r", "-m"]):
        run = subprocess.run(unshare + ["sh", "-c", inner, prefs] + browser,
                             capture_output=True, text=True, timeout=180)
        if os.path.exists(os.path.join(profile, "Default", "Bookmarks")):
            break
        shutil.rmtree(profile, ignore_errors=True)
    else:
        raise RuntimeError("no import: %s" % run.stderr.strip().splitlines()[-1:])
    with open(os.path.join(profile, "Default", "Bookmarks"), encoding="utf-8") as source:
        tree = json.load(source)
    marked = set()

    def walk(node):
        if node.get("type") == "url":
            marked.add(normal_url(node["url"]))
        for child in node.get("children", []):
            walk(child)
    for root in tree["roots"].values():
        if isinstance(root, dict):
            walk(root)
    icons = {}
    with read_only(os.path.join(profile, "Default", "Favicons")) as db:
        # Imported icons are kept with a size of 0 x 0; the PNG itself says what it is.
        for page, data in db.execute(
                "SELECT m.page_url, b.image_data FROM icon_mapping m "
                "JOIN favicon_bitmaps b ON b.icon_id = m.icon_id ORDER BY b.width DESC"):
            icons.setdefault(normal_url(page), data)
    return icons, marked


def marionette_quit(profile):
    """Asks Firefox to quit as its menu does, over Marionette (length-prefixed JSON)."""
    with open(os.path.join(profile, "MarionetteActivePort"), encoding="ascii") as source:
        port = int(source.read().strip())
    with socket.create_connection(("127.0.0.1", port), timeout=30) as connection:
        stream = connection.makefile("rb")

        def receive():
            length = b""
            while not length.endswith(b":"):
                byte = stream.read(1)
                if not byte:
                    raise ValueError("Marionette closed the connection")
                length += byte
            return json.loads(stream.read(int(length[:-1])))

        def send(message_id, command, parameters):
            body = json.dumps([0, message_id, command, parameters]).encode("utf-8")
            connection.sendall(b"%d:%s" % (len(body), body))
            reply = receive()
            if reply[2] is not None:
                raise ValueError("%s: %s" % (command, reply[2]))
            return reply[3]
        receive()  # the greeting
        send(1, "WebDriver:NewSession", {})
        send(2, "Marionette:Quit", {"flags": ["eAttemptQuit"]})


def firefox_icons(binary, work, bookmark_file):
    profile = os.path.join(work, "firefox")
    os.makedirs(profile)
    prefs = {
        "browser.places.importBookmarksHTML": True,
        "browser.bookmarks.file": bookmark_file,
        "browser.shell.checkDefaultBrowser": False,
        "browser.startup.homepage_override.mstone": "ignore",
        "browser.aboutwelcome.enabled": False,
        "datareporting.policy.dataSubmissionEnabled": False,
        "toolkit.telemetry.reportingpolicy.firstRun": False,
        "app.update.disabledForTesting": True,
        # Port 0: Marionette picks one and writes it into MarionetteActivePort.
        "marionette.port": 0,
    }
    with open(os.path.join(profile, "user.js"), "w", encoding="utf-8") as out:
        for key, value in prefs.items():
            out.write("user_pref(%s, %s);\n" % (json.dumps(key), json.dumps(value)))
    env = dict(os.environ, HOME=os.path.join(work, "firefox-home"), MOZ_HEADLESS="1")
    firefox = subprocess.Popen([binary, "--headless", "--no-remote", "--marionette",
                                "-profile", profile, "about:blank"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    # Firefox locks its databases while it runs: wait until they stop growing, then quit.
    watched = [os.path.join(profile, name)
               for name in ("places.sqlite-wal", "favicons.sqlite-wal", "favicons.sqlite")]

    def sizes():
        return [os.path.getsize(p) if os.path.exists(p) else -1 for p in watched]
    last, still_since, deadline = None, time.monotonic(), time.monotonic() + 120
    while time.monotonic() < deadline and firefox.poll() is None:
        time.sleep(0.5)
        now = sizes()
        if now != last:
            last, still_since = now, time.monotonic()
        elif min(now) > 0 and time.monotonic() - still_since >= 3:
            break
    if firefox.poll() is None:
        try:
            marionette_quit(profile)
            firefox.wait(timeout=60)
        except (OSError, ValueError, subprocess.TimeoutExpired) as error:
            firefox.kill()
            firefox.wait()
            raise RuntimeError("Firefox did not quit through Marionette: %s" % error)
    if firefox.returncode != 0:
        raise RuntimeError("Firefox ended with %d" % firefox.returncode)
    with read_only(os.path.join(profile, "places.sqlite")) as db:
        marked = {normal_url(url) for (url,) in db.execute(
            "SELECT p.url FROM moz_bookmarks b JOIN moz_places p ON p.id = b.fk WHERE b.type = 1")}
    icons = {}
    with read_only(os.path.join(profile, "favicons.sqlite")) as db:
        for page, data in db.execute(
                "SELECT p.page_url, i.data FROM moz_pages_w_icons p "
                "JOIN moz_icons_to_pages t ON t.page_id = p.id "
                "JOIN moz_icons i ON i.id = t.icon_id ORDER BY i.width DESC"):
            icons.setdefault(normal_url(page), data)
    return icons, marked


BROWSERS = (
    ("Chromium", ("chromium", "chromium-browser"), chromium_icons),
    ("Firefox ESR", ("firefox-esr", "firefox"), firefox_icons),
)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", default=os.path.join(HERE, "..", "build", "app", "linkwright"))
    parser.add_argument("--blogs", type=int, default=50, help="blogs of the account (default 50)")
    parser.add_argument("--set", default="current", help="the link set (default current)")
    parser.add_argument("--flat-avatars", action="store_true",
                        help="avatars of one colour each, not of pixels of their own")
    parser.add_argument("--no-avatars", action="store_true",
                        help="a file without icons, to see the check fail")
    parser.add_argument("--share", type=float, default=95.0, help="percent needed (default 95)")
    parser.add_argument("--keep", action="store_true", help="keep the work folder and name it")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="linkwright-browsers-")
    try:
        bookmark_file, said = make_bookmark_file(os.path.abspath(args.program), work, args.blogs,
                                                 args.set, not args.flat_avatars,
                                                 not args.no_avatars)
        links = blog_links(bookmark_file)
        with_icon_in_file = sum(1 for link in links if icon_bytes(link["icon"]))
        print("Bookmark file: %d blogs, %d blog links, %d of them with an ICON (%s)"
              % (args.blogs, len(links), with_icon_in_file, "; ".join(said)))
        rows, ran, failed = [], 0, False
        for name, commands, read in BROWSERS:
            binary = next((shutil.which(c) for c in commands if shutil.which(c)), None)
            if binary is None:
                rows.append((name, "-", "-", "-", "-", "-", "skipped: not installed"))
                continue
            version = version_of(binary)
            try:
                icons, marked = read(binary, work, bookmark_file)
            except (RuntimeError, OSError, sqlite3.Error, subprocess.SubprocessError) as error:
                rows.append((name, version, len(links), "-", "-", "-", "failed: %s" % error))
                failed = True
                continue
            ran += 1
            imported = sum(1 for link in links if normal_url(link["url"]) in marked)
            with_any = sum(1 for link in links if icons.get(normal_url(link["url"])))
            matcher = AvatarMatcher(icon_bytes(link["icon"]) for link in links)
            shown = sum(1 for link in links
                        if matcher.shows(icon_bytes(link["icon"]), icons.get(normal_url(link["url"]))))
            share = 100.0 * shown / len(links) if links else 0.0
            ok = share >= args.share
            failed |= not ok
            rows.append((name, version, len(links), shown, "%.1f %%" % share,
                         ", ".join(matcher.sizes()) or "-",
                         "%s (%d imported, %d with an icon of any kind)"
                         % ("ok" if ok else "BELOW %g %%" % args.share, imported, with_any)))
        header = ("browser", "version", "blog links", "with avatar", "share", "kept as", "")
        widths = [max(len(str(row[i])) for row in rows + [header]) for i in range(len(header))]
        for row in [header] + rows:
            print("  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)).rstrip())
        if ran == 0:
            print("No browser ran: nothing is checked.", file=sys.stderr)
            return 1
        return 1 if failed else 0
    finally:
        if args.keep:
            print("Work folder:", work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
