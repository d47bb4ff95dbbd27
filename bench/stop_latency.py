#!/usr/bin/env python3
"""How fast a Create from the command line stops on SIGINT while the service says nothing:
from the signal to the end of the process, against the floor of the same process at the same
point ended by SIGKILL (the kernel's teardown alone, with none of our code running)."""

import argparse
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

GOAL_SECONDS = 1.0
HERE = os.path.dirname(os.path.abspath(__file__))


def wait_for(condition, seconds=10.0):
    end = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > end:
            return False
        time.sleep(0.005)
    return True


def requests_in(record):
    try:
        with open(record, encoding="utf-8") as f:
            return sum(1 for line in f if line.strip())
    except FileNotFoundError:
        return 0


def one_stop(program, base_url, record, how):
    """Seconds from the signal to the process's end, once its request hangs at the service."""
    with tempfile.TemporaryDirectory(prefix="lw-stop-") as home:
        config = os.path.join(home, "config", "Corvantis")
        os.makedirs(config)
        with open(os.path.join(config, "Linkwright.conf"), "w", encoding="utf-8") as out:
            out.write(f"[Service]\nBase%20URL={base_url}\n")
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "LANG": "C.UTF-8",
               "XDG_CONFIG_HOME": os.path.join(home, "config"),
               "XDG_DATA_HOME": os.path.join(home, "data"),
               "XDG_RUNTIME_DIR": home}
        before = requests_in(record)
        process = subprocess.Popen(
            [program, "--create-html", os.path.join(home, "out.html"), "--email",
             "demo@example.com", "--password-stdin", "--quiet"],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        process.stdin.write(b"demo\n")
        process.stdin.close()
        if not wait_for(lambda: requests_in(record) > before):
            process.kill()
            sys.exit("the request never reached the stand-in")
        time.sleep(0.2)  # well into the silence
        start = time.perf_counter()
        process.send_signal(how)
        process.wait()  # blocking: with a time-out, Python polls in growing steps
        took = time.perf_counter() - start
        if os.path.exists(os.path.join(home, "out.html")):
            sys.exit("a stopped run left a file")
        return took


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()
    program = os.path.abspath(args.program)

    with tempfile.TemporaryDirectory(prefix="lw-standin-") as folder:
        record = os.path.join(folder, "requests.jsonl")
        standin = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "..", "tools", "service_standin.py"),
             "--accounts", os.path.join(HERE, "..", "tools", "demo_account.json"),
             "--scenario", "hang", "--record", record],
            stdout=subprocess.PIPE, text=True)
        try:
            port = int(standin.stdout.readline().split()[1])
            base = f"http://127.0.0.1:{port}"
            one_stop(program, base, record, signal.SIGINT)  # warm-up
            stops, kills = [], []
            for _ in range(args.runs):
                stops.append(one_stop(program, base, record, signal.SIGINT))
                kills.append(one_stop(program, base, record, signal.SIGKILL))
        finally:
            standin.terminate()
            standin.wait()

    stop, kill = statistics.median(stops), statistics.median(kills)
    print(f"Stop of a stalled command-line Create, median of {args.runs} runs each")
    print(f"{'SIGINT to exit (ours)':<34}{stop * 1e3:>10.1f} ms   slowest {max(stops) * 1e3:.1f} ms")
    print(f"{'SIGKILL to exit (floor)':<34}{kill * 1e3:>10.1f} ms")
    met = max(stops) < GOAL_SECONDS
    print(f"ratio {stop / kill:.2f}; every stop within {GOAL_SECONDS:.0f} s: "
          f"{'met' if met else 'MISSED'}")


if __name__ == "__main__":
    main()
