#!/usr/bin/env python3
"""The whole command-line Create as a process, beside its physical floor as a process.

Both talk to the same loopback stand-in of the service, which answers the sign-in POST with
an account reply made once for each N. Round by round the program (--create-html) and the
floor (bench/create_floor.cpp: the POST, every byte of the reply, the same output bytes,
one fdatasync, the rename) run in turn, so that each pair shares the machine's state; the
ratio is taken pair by pair. Wall time is a monotonic clock around the child, peak memory
the kernel's own account of it (wait4). Then the growth: the median wall time and peak of
the program at each N, the exponents fitted to them on both logarithmic axes, the memory a
blog adds, and a log-log plot of it all drawn with gnuplot from this run's JSON.
"""
import argparse
import http.server
import json
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

TITLES = [
    "Tom &amp; Jerry&apos;s notes",
    "Cr\u00e8me br\u00fbl\u00e9e &lt;daily&gt;",
    "\u65e5\u672c\u8a9e\u306e\u30d6\u30ed\u30b0",
    "&quot;Quoted&quot; caf&#233; \U0001F3B8",
    "Plain photo blog",
]


# The same mix as the benchmark's own reply: a quarter each of administered public, public,
# administered private and private blogs.
def account_xml(count):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<tumblr version="1.0">']
    for i in range(count):
        title = TITLES[i % len(TITLES)]
        admin = 1 if i % 4 in (0, 2) else 0
        if i % 4 >= 2:
            lines.append('  <tumblelog title="%s #%d" is-admin="%d" type="private" '
                         'private-id="%d" avatar-url="https://assets.example/a_%d.png" '
                         'backup-post-limit="30000"/>' % (title, i, admin, 100000000 + i, i))
        else:
            lines.append('  <tumblelog title="%s #%d" is-admin="%d" type="public" '
                         'name="blog%d" url="https://blog%d.tumblr.com/" '
                         'avatar-url="https://assets.example/a_%d.png" is-primary="%s" '
                         'backup-post-limit="30000"/>'
                         % (title, i, admin, i, i, i, "yes" if i == 0 else "no"))
    lines.append("</tumblr>")
    return ("\n".join(lines) + "\n").encode("utf-8")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        body = self.server.body
        self.send_response(200)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True


# A child forked from this process would count this process's own memory in its peak:
# /usr/bin/time, small, forks the command and reports the kernel's figure for it alone.
def timed(command, stdin_bytes, env, report):
    start = time.monotonic()
    child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report] + command,
                             stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, env=env)
    child.stdin.write(stdin_bytes)
    child.stdin.close()
    errors = child.stderr.read()
    child.wait()
    wall = time.monotonic() - start
    if child.returncode != 0:
        sys.exit("%s failed (%d): %s" % (command[0], child.returncode, errors.decode()[-500:]))
    with open(report) as f:
        peak_kib = int(f.read().split()[-1])
    return wall, peak_kib / 1024.0  # MiB


def spread(values):
    values = sorted(values)
    return "%.2f-%.2f" % (values[0], values[-1])


def fit(xs, ys):
    lx = [math.log(x) for x in xs]
    ly = [math.log(y) for y in ys]
    mx, my = statistics.fmean(lx), statistics.fmean(ly)
    return sum((a - mx) * (b - my) for a, b in zip(lx, ly)) / sum((a - mx) ** 2 for a in lx)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--program", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--sizes", default="1000,10000,100000,160000")
    parser.add_argument("--json", required=True)
    parser.add_argument("--plot", help="the PNG to draw (needs gnuplot)")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]

    work = tempfile.mkdtemp(prefix="linkwright-create-bench-")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    port = server.server_address[1]

    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"):
        env[name] = os.path.join(work, name.lower())
        os.makedirs(env[name], exist_ok=True)
    # A dead bus, as the program leaves it after its probe: neither side autolaunches one.
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(work, "no-bus")
    config = os.path.join(env["XDG_CONFIG_HOME"], "Corvantis")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "Linkwright.conf"), "w") as f:
        # The floor fetches no pictures: neither does the Create measured against it.
        f.write("[Service]\nBase URL=http://127.0.0.1:%d\n[Links]\nAvatars=false\n" % port)

    results = {"sizes": []}
    try:
        for count in sizes:
            server.body = account_xml(count)
            out = os.path.join(work, "out-%d.html" % count)
            report = os.path.join(work, "peak")
            program = [args.program, "--create-html", out, "--email", "demo@example.com",
                       "--password-stdin", "--quiet"]
            timed(program, b"demo\n", env, report)  # warm-up, and the bytes the floor writes
            reference = os.path.join(work, "reference-%d.html" % count)
            shutil.copyfile(out, reference)
            floor_out = os.path.join(work, "floor-%d.html" % count)
            floor = [args.floor, str(port), floor_out, reference]
            timed(floor, b"", env, report)
            rounds = []
            for _ in range(args.runs):
                a = timed(program, b"demo\n", env, report)
                b = timed(floor, b"", env, report)
                rounds.append({"program": a, "floor": b})
            with open(out, "rb") as f, open(reference, "rb") as g:
                if f.read() != g.read():
                    sys.exit("the output changed from one run to the next")
            wall = statistics.median(r["program"][0] for r in rounds)
            floor_wall = statistics.median(r["floor"][0] for r in rounds)
            peak = statistics.median(r["program"][1] for r in rounds)
            floor_peak = statistics.median(r["floor"][1] for r in rounds)
            ratios = [r["program"][0] / r["floor"][0] for r in rounds]
            entry = {"blogs": count, "reply_bytes": len(server.body), "wall_s": wall,
                     "floor_wall_s": floor_wall, "peak_mib": peak, "floor_peak_mib": floor_peak,
                     "ratio_median": statistics.median(ratios), "ratios": ratios}
            results["sizes"].append(entry)
            print("Create/%-7d %8.3f s  floor %8.3f s  ratio %.2f (rounds %s)  peak %6.1f MiB"
                  "  floor peak %5.1f MiB" % (count, wall, floor_wall, entry["ratio_median"],
                                               spread(ratios), peak, floor_peak), flush=True)
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)

    entries = results["sizes"]
    if len(entries) >= 2:
        xs = [e["blogs"] for e in entries]
        results["time_exponent"] = fit(xs, [e["wall_s"] for e in entries])
        results["floor_time_exponent"] = fit(xs, [e["floor_wall_s"] for e in entries])
        results["peak_exponent"] = fit(xs, [e["peak_mib"] for e in entries])
        first, last = entries[0], entries[-1]
        # Start-up is most of a small Create: the last two sizes show the growth itself.
        before = entries[-2]
        results["time_exponent_large"] = (math.log(last["wall_s"] / before["wall_s"]) /
                                          math.log(last["blogs"] / before["blogs"]))
        results["kib_per_blog"] = ((last["peak_mib"] - first["peak_mib"]) * 1024.0 /
                                   (last["blogs"] - first["blogs"]))
        print("Growth: time ~ N^%.2f (floor N^%.2f; from %d to %d blogs N^%.2f), peak ~ N^%.2f;"
              " %.3f KiB a blog (peak from %d to %d blogs)"
              % (results["time_exponent"], results["floor_time_exponent"], before["blogs"],
                 last["blogs"], results["time_exponent_large"], results["peak_exponent"],
                 results["kib_per_blog"], first["blogs"], last["blogs"]))
        at = {e["blogs"]: e for e in entries}
        if 100000 in at:
            e = at[100000]
            print("Goals at 100000 blogs: ratio %.2f (<= 2.0 %s), peak %.1f MiB (<= 60 %s);"
                  " %.3f KiB a blog (<= 0.3 %s)"
                  % (e["ratio_median"], "met" if e["ratio_median"] <= 2.0 else "MISSED",
                     e["peak_mib"], "met" if e["peak_mib"] <= 60 else "MISSED",
                     results["kib_per_blog"], "met" if results["kib_per_blog"] <= 0.3 else "MISSED"))
    with open(args.json, "w") as f:
        json.dump(results, f, indent=1)
    if args.plot and shutil.which("gnuplot") and len(entries) >= 2:
        draw(entries, args.plot)


def draw(entries, png):
    data = "\n".join("%d %g %g %g %g" % (e["blogs"], e["wall_s"], e["floor_wall_s"],
                                         e["peak_mib"], e["floor_peak_mib"]) for e in entries)
    script = """
set terminal pngcairo size 900,420 font ",10"
set output '%s'
set multiplot layout 1,2 title 'Command-line Create of the bookmark file, this run'
set logscale xy
set grid
set key top left
set xlabel 'blogs'
set ylabel 'wall time (s)'
plot '-' using 1:2 with linespoints title 'Create', '' using 1:3 with linespoints title 'floor'
%s
e
%s
e
set ylabel 'peak memory (MiB)'
plot '-' using 1:4 with linespoints title 'Create', '' using 1:5 with linespoints title 'floor'
%s
e
%s
e
unset multiplot
""" % (png, data, data, data, data)
    subprocess.run(["gnuplot"], input=script.encode(), check=True)


if __name__ == "__main__":
    main()
