#!/usr/bin/env python3
"""Reads Google Benchmark's JSON and prints one ratio per case against its baseline, the
per-blog linearity check, and the start-up time and peak memory of the program against a
floor that builds the same controls from the same .ui with no logic (and, for reference, a
minimal Qt Widgets program), all measured with /usr/bin/time -v."""

import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PAIRS = [  # case, baseline, goal, smallest N the goal holds for
    ("HtmlOutput", "HtmlFloor", 1.5, 1000),
    ("FolderOutput", "FolderFloor", 1.3, 1000),
    ("ReadTumblelogs", "XmlScan", 1.3, 0),
    ("LinkTree", "LinkTreeFloor", 1.3, 0),
]
LINEAR_LIMIT = 1.5
START_GOAL = 1.10  # against the same-controls floor
RSS_GOAL_MIB = 15.0

UNIT_TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def load_times(path):
    """Median real time in microseconds for every "Name/N", and each repetition's time by
    its index (the round it ran in)."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    medians, samples, rounds, cpu = {}, {}, {}, {}
    for entry in data["benchmarks"]:
        if entry.get("error_occurred"):
            sys.exit(f"benchmark {entry['name']} failed: {entry.get('error_message')}")
        name, count = entry["run_name"].split("/")[:2]
        key = (name, int(count))
        value = entry["real_time"] * UNIT_TO_US[entry["time_unit"]]
        if entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                medians[key] = value
                cpu[key] = entry["cpu_time"] * UNIT_TO_US[entry["time_unit"]]
        else:
            samples.setdefault(key, []).append(value)
            rounds.setdefault(key, {})[entry.get("repetition_index", 0)] = value
    for key, values in samples.items():
        medians.setdefault(key, statistics.median(values))
    return data.get("context", {}), medians, rounds, cpu


def spread(ratios):
    """min-max of a list of ratios, as text; empty for fewer than two."""
    if len(ratios) < 2:
        return ""
    return f"{min(ratios):.2f}-{max(ratios):.2f}"


def cpu_ratio(cpu, case, base):
    if case not in cpu or base not in cpu or cpu[base] <= 0:
        return ""
    return f"{cpu[case] / cpu[base]:.2f}"


def round_ratios(rounds, case, base):
    """The case's time over its floor's in each round both ran in."""
    if case not in rounds or base not in rounds:
        return []
    return [rounds[case][i] / rounds[base][i] for i in sorted(rounds[case]) if i in rounds[base]]


def fmt_us(value):
    if value >= 1e6:
        return f"{value / 1e6:.2f} s"
    if value >= 1e3:
        return f"{value / 1e3:.2f} ms"
    return f"{value:.1f} us"


def benchmark_tables(times, rounds, cpu):
    counts = sorted({count for _, count in times})
    ok = True
    print("Case / baseline ratios (median real time; spread: the ratio in each round; cpu: the")
    print("ratio of the CPU times, which waiting for a busy disk does not move)")
    print(f"{'case':<22}{'time':>12}  {'baseline':<20}{'time':>12}{'ratio':>8}"
          f"{'spread':>11}{'cpu':>6}  goal")
    for case, base, goal, from_n in PAIRS:
        for n in counts:
            if (case, n) not in times or (base, n) not in times:
                continue
            ratio = times[(case, n)] / times[(base, n)]
            applies = n >= from_n
            verdict = ("met" if ratio <= goal else "MISSED") if applies else "(not set)"
            ok &= ratio <= goal or not applies
            print(f"{case + '/' + str(n):<22}{fmt_us(times[(case, n)]):>12}  "
                  f"{base + '/' + str(n):<20}{fmt_us(times[(base, n)]):>12}"
                  f"{ratio:>8.2f}{spread(round_ratios(rounds, (case, n), (base, n))):>11}"
                  f"{cpu_ratio(cpu, (case, n), (base, n)):>6}  <= {goal} {verdict}")
    print()
    print("Linearity: time per blog at N=100000 against N=1000 (limit 1.5)")
    print(f"{'benchmark':<16}{'us/blog @1000':>15}{'us/blog @100000':>17}{'factor':>8}")
    for case, base, _, _ in PAIRS:
        for name in (case, base):
            if (name, 1000) not in times or (name, 100000) not in times:
                continue
            small = times[(name, 1000)] / 1000
            large = times[(name, 100000)] / 100000
            factor = large / small
            is_case = name == case
            if is_case:
                ok &= factor <= LINEAR_LIMIT
            verdict = ("met" if factor <= LINEAR_LIMIT else "MISSED") if is_case else "(baseline)"
            print(f"{name:<16}{small:>15.3f}{large:>17.3f}{factor:>8.2f}  {verdict}")
    return ok


def run_once(program, *arguments, bus=None, display=None):
    """One run in fresh HOME and XDG folders: (wall seconds, time -v wall seconds, max RSS KiB).
    With bus, the run has that session bus (and the keyring on it)."""
    with tempfile.TemporaryDirectory(prefix="lw-proc-") as home:
        env = {
            "PATH": "/usr/bin:/bin",
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_STATE_HOME": os.path.join(home, ".local/state"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
            "QT_QPA_PLATFORM": "offscreen",
            "LANG": "C.UTF-8",
        }
        if bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = bus
        if display:
            env["DISPLAY"] = display
            env["QT_QPA_PLATFORM"] = "xcb"
        os.mkdir(env["XDG_RUNTIME_DIR"], 0o700)
        start = time.perf_counter()
        done = subprocess.run(["/usr/bin/time", "-v", program, *arguments], env=env, cwd=home,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                              timeout=60)
        wall = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{program} failed ({done.returncode}):\n{done.stderr}")
    elapsed = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", done.stderr)
    rss = re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr)
    hours, minutes, seconds = elapsed.groups()
    timed = int(hours or 0) * 3600 + int(minutes) * 60 + float(seconds)
    return wall, timed, int(rss.group(1))


def process_figures(probe, controls, minimal, runs):
    # The floor is the same window without its logic; the minimal windows, empty and with
    # one label (which loads the font database), are there for explanation.
    programs = {"probe": (probe,), "controls": (controls,), "minimal": (minimal,),
                "text": (minimal, "--text")}
    results = {key: [] for key in programs}
    for command in programs.values():  # one warm-up each, so all start from a warm cache
        run_once(*command)
    for _ in range(runs):
        for key, command in programs.items():
            results[key].append(run_once(*command))

    def medians(rows):
        return [statistics.median(column) for column in zip(*rows)]

    p_wall, p_timed, p_rss = medians(results["probe"])
    c_wall, c_timed, c_rss = medians(results["controls"])
    m_wall, m_timed, m_rss = medians(results["minimal"])
    t_wall, t_timed, t_rss = medians(results["text"])
    ratio = p_wall / c_wall
    # Each run of the probe beside the floor's run of the same round.
    paired = sorted(p[0] / c[0] for p, c in zip(results["probe"], results["controls"]))
    quartiles = statistics.quantiles(paired, n=4) if len(paired) > 1 else paired * 3
    extra_mib = (p_rss - m_rss) / 1024
    print()
    print(f"Whole process, offscreen, median of {runs} runs each (isolated HOME/XDG folders)")
    print(f"{'program':<28}{'start to shown':>16}{'time -v elapsed':>17}{'peak RSS':>12}")
    print(f"{'linkwright (start probe)':<28}{p_wall * 1e3:>13.1f} ms{p_timed:>15.2f} s"
          f"{p_rss / 1024:>8.1f} MiB")
    print(f"{'same controls, no logic':<28}{c_wall * 1e3:>13.1f} ms{c_timed:>15.2f} s"
          f"{c_rss / 1024:>8.1f} MiB   (floor)")
    print(f"{'minimal Widgets window':<28}{m_wall * 1e3:>13.1f} ms{m_timed:>15.2f} s"
          f"{m_rss / 1024:>8.1f} MiB   (for explanation)")
    print(f"{'minimal window + one label':<28}{t_wall * 1e3:>13.1f} ms{t_timed:>15.2f} s"
          f"{t_rss / 1024:>8.1f} MiB   (for explanation)")
    start_ok = ratio <= START_GOAL
    rss_ok = extra_mib <= RSS_GOAL_MIB
    print(f"start-up ratio to the same-controls floor {ratio:.2f} (goal <= {START_GOAL}) "
          f"{'met' if start_ok else 'MISSED'}; to the empty window {p_wall / m_wall:.2f}")
    print(f"  the ratio run by run: median {statistics.median(paired):.2f}, middle half "
          f"{quartiles[0]:.2f}-{quartiles[2]:.2f}, all {paired[0]:.2f}-{paired[-1]:.2f}")
    print(f"peak RSS above minimal {extra_mib:.1f} MiB (goal <= {RSS_GOAL_MIB:.0f} MiB) "
          f"{'met' if rss_ok else 'MISSED'}")
    return start_ok and rss_ok


# The address the program sets after its probe finds no bus: the floor gets it too, so that
# neither autolaunches one (platform/SessionBus.h).
DEAD_BUS = "unix:path=/dev/null/no-session-bus"


def private_keyring(folder):
    """A private session bus with gnome-keyring on it, unlocked: (address, processes)."""
    config = os.path.join(folder, "bus.conf")
    with open(config, "w", encoding="utf-8") as out:
        out.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"'
                  ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                  "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                  '<policy context="default"><allow send_destination="*" eavesdrop="true"/>'
                  '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n')
    bus = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork",
                            "--nopidfile", "--print-address=1",
                            f"--address=unix:path={folder}/bus"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    address = bus.stdout.readline().strip()
    env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address,
               XDG_DATA_HOME=os.path.join(folder, "data"), XDG_RUNTIME_DIR=folder)
    keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock",
                                "--components=secrets"], stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    keyring.stdin.write(b"bench")
    keyring.stdin.close()
    time.sleep(1)
    return address, (keyring, bus)


def display_figures(probe, controls, runs):
    """Start-up at a real X server (a private Xvfb), against the same-controls floor, with no
    bus (both get the dead address) and with a private bus and keyring (both get it)."""
    if not shutil.which("Xvfb"):
        print("\nstart-up at Xvfb: Xvfb missing, skipped")
        return True
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp",
                               "-screen", "0", "1280x1024x24"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        display = ":" + pipe.readline().strip()
    ok = True
    cases = [("no session bus", None)]
    have_keyring = shutil.which("dbus-daemon") and shutil.which("gnome-keyring-daemon")
    folder = tempfile.mkdtemp(prefix="lw-display-")
    daemons = ()
    try:
        if have_keyring:
            address, daemons = private_keyring(folder)
            cases.append(("private bus and keyring", address))
        print(f"\nStart-up at Xvfb, median of {runs} runs each, alternating with the floor")
        for label, address in cases:
            bus = address or DEAD_BUS
            run_once(probe, bus=bus, display=display)
            run_once(controls, bus=bus, display=display)
            pairs = []
            for _ in range(runs):
                p = run_once(probe, bus=bus, display=display)[0]
                c = run_once(controls, bus=bus, display=display)[0]
                pairs.append((p, c))
            p_med = statistics.median(p for p, _ in pairs)
            c_med = statistics.median(c for _, c in pairs)
            paired = sorted(p / c for p, c in pairs)
            ratio = p_med / c_med
            met = ratio <= START_GOAL
            ok &= met
            print(f"  {label:<28} probe {p_med * 1e3:7.1f} ms  floor {c_med * 1e3:7.1f} ms  "
                  f"ratio {ratio:.2f} (goal <= {START_GOAL}) {'met' if met else 'MISSED'}; "
                  f"run by run {paired[0]:.2f}-{paired[-1]:.2f}, median "
                  f"{statistics.median(paired):.2f}")
    finally:
        for daemon in daemons:
            daemon.terminate()
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)
    return ok


def keyring_figures(probe, runs):
    """The start-up with a Secret Service to ask for the password against one without a bus,
    where the keyring is not asked at all."""
    if not (shutil.which("dbus-daemon") and shutil.which("gnome-keyring-daemon")):
        print("\nkeyring start-up: dbus-daemon or gnome-keyring-daemon missing, skipped")
        return True
    with tempfile.TemporaryDirectory(prefix="lw-keyring-") as folder:
        config = os.path.join(folder, "bus.conf")
        with open(config, "w", encoding="utf-8") as out:
            out.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"'
                      ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                      "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
                      '<policy context="default"><allow send_destination="*" eavesdrop="true"/>'
                      '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n')
        bus = subprocess.Popen(["dbus-daemon", f"--config-file={config}", "--nofork",
                                "--nopidfile", "--print-address=1",
                                f"--address=unix:path={folder}/bus"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().strip()
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address,
                   XDG_DATA_HOME=os.path.join(folder, "data"),
                   XDG_RUNTIME_DIR=folder)
        keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock",
                                    "--components=secrets"], stdin=subprocess.PIPE,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        keyring.stdin.write(b"bench")
        keyring.stdin.close()
        time.sleep(1)
        try:
            run_once(probe)
            run_once(probe, bus=address)
            without, with_keyring = [], []
            for _ in range(runs):
                without.append(run_once(probe)[0])
                with_keyring.append(run_once(probe, bus=address)[0])
        finally:
            keyring.terminate()
            bus.terminate()
    plain, asked = statistics.median(without), statistics.median(with_keyring)
    print(f"\nKeyring at start-up, median of {runs} runs each")
    print(f"{'no session bus (keyring not asked)':<40}{plain * 1e3:>10.1f} ms")
    print(f"{'gnome-keyring asked for the password':<40}{asked * 1e3:>10.1f} ms")
    print(f"ratio {asked / plain:.2f}")
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("json")
    parser.add_argument("--probe")
    parser.add_argument("--minimal")
    parser.add_argument("--controls")
    parser.add_argument("--runs", type=int, default=20)
    args = parser.parse_args()

    context, times, rounds, cpu = load_times(args.json)
    print(f"{context.get('date', '')}  {context.get('num_cpus', '?')} CPUs")
    print()
    ok = benchmark_tables(times, rounds, cpu)
    if args.probe and args.controls and args.minimal:
        ok &= process_figures(os.path.abspath(args.probe), os.path.abspath(args.controls),
                              os.path.abspath(args.minimal), args.runs)
        ok &= keyring_figures(os.path.abspath(args.probe), args.runs)
        ok &= display_figures(os.path.abspath(args.probe), os.path.abspath(args.controls),
                              args.runs)
    print()
    print("all goals met" if ok else "some goals missed (see above)")


if __name__ == "__main__":
    main()
