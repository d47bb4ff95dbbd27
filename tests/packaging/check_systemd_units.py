#!/usr/bin/env python3
"""The example systemd user units: read as systemd reads them, and verified by systemd-analyze
where it can run.

check_systemd_units.py UNIT_FOLDER PROGRAM SCRATCH
PROGRAM is the built program: the options of ExecStart must be its own, and systemd-analyze
verifies a copy whose ExecStart names it (the installed /usr/bin/linkwright is not here).
"""

import configparser
import shlex
import shutil
import subprocess
import sys
from pathlib import Path

INSTALLED = "/usr/bin/linkwright"  # the package's prefix is /usr


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def read_unit(path):
    unit = configparser.ConfigParser(interpolation=None, strict=True)
    unit.optionxform = str  # systemd's keys are case-sensitive
    unit.read(path, encoding="utf-8")
    return unit


def main():
    folder, program, scratch = Path(sys.argv[1]), str(Path(sys.argv[2]).resolve()), Path(sys.argv[3])
    service_file = folder / "linkwright-create.service"
    timer_file = folder / "linkwright-create.timer"
    service, timer = read_unit(service_file), read_unit(timer_file)

    if service.get("Service", "Type", fallback="") != "oneshot":
        fail("the service is not Type=oneshot")
    argv = shlex.split(service.get("Service", "ExecStart", fallback=""))
    if not argv or argv[0] != INSTALLED:
        fail("ExecStart does not start %s: %r" % (INSTALLED, argv))
    options = [a for a in argv[1:] if a.startswith("--")]
    outputs = [a for a in options if a in ("--create-html", "--create-folder")]
    if len(outputs) != 1:
        fail("ExecStart names no single output option: %r" % argv)
    # An unattended run: nothing asked at a terminal, only errors in the journal.
    if "--quiet" not in options or "--password-stdin" in options:
        fail("ExecStart is not an unattended run: %r" % argv)
    shown = subprocess.run([program, "--help"], capture_output=True, text=True,
                           env={"QT_QPA_PLATFORM": "offscreen"}).stdout
    for option in options:
        if (" " + option + " ") not in shown and (" " + option + "\n") not in shown:
            fail("ExecStart's option %s is not one of the program's" % option)

    if not timer.get("Timer", "OnCalendar", fallback=""):
        fail("the timer has no OnCalendar")
    if timer.get("Install", "WantedBy", fallback="") != "timers.target":
        fail("the timer is not wanted by timers.target")
    unit = timer.get("Timer", "Unit", fallback=service_file.name)
    if unit != service_file.name:
        fail("the timer starts %s, not %s" % (unit, service_file.name))

    analyze = shutil.which("systemd-analyze")
    if not analyze:
        print("PASS: the units read as systemd reads them (no systemd-analyze here)")
        return
    if scratch.exists():
        shutil.rmtree(scratch)
    scratch.mkdir(parents=True)
    text = service_file.read_text(encoding="utf-8").replace(INSTALLED, program)
    (scratch / service_file.name).write_text(text, encoding="utf-8")
    shutil.copy(timer_file, scratch / timer_file.name)
    done = subprocess.run([analyze, "verify", "--man=no", str(scratch / service_file.name),
                           str(scratch / timer_file.name)], capture_output=True, text=True)
    said = (done.stdout + done.stderr).strip()
    if done.returncode != 0:
        if "Failed to initialize manager" in said:
            print("PASS: the units read as systemd reads them (systemd-analyze cannot run "
                  "here: %s)" % said.splitlines()[0])
            return
        fail("systemd-analyze verify:\n" + said)
    if said:
        fail("systemd-analyze verify warns:\n" + said)
    print("PASS: the units read as systemd reads them, and systemd-analyze verify passes")


if __name__ == "__main__":
    main()
