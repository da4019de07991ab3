#!/usr/bin/env python3
"""Process time of vorrel-floors' version-control commands beside `info`.

Usage: tool_processes.py TOOL WORKDIR SAMPLES > tool.json

Writes a FLOORS file of made-up floors (scripts/make-sample-floors.py) into
WORKDIR with variants that differ in a few slots, then runs `info`, `diff`,
`textconv` and `merge` on them SAMPLES times each, interleaved at random so
that a change in the machine's load falls on all of them alike. The figure
of a run is the CPU time (user + system) of the child process, as wait4
reports it: what one call costs, start-up included, as git pays it once per
revision. Prints the medians in seconds as JSON.
"""
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
from pathlib import Path

FLAGS = 64
RECORD = 5504


def changed(image, slots, value):
    data = bytearray(image)
    for slot in slots:
        start = FLAGS + slot * RECORD
        data[start:start + 4096] = bytes([value]) * 4096  # a new level 0, levels 1-3 kept: hand-made
        data[slot] = value
    return bytes(data)


def main():
    tool, work, samples = str(Path(sys.argv[1]).resolve()), Path(sys.argv[2]), int(sys.argv[3])
    if work.exists():
        shutil.rmtree(work)
    work.mkdir(parents=True)
    maker = Path(__file__).resolve().parent.parent / "scripts" / "make-sample-floors.py"
    subprocess.run([sys.executable, str(maker), str(work / "FLOORS")], check=True, stdout=subprocess.DEVNULL)
    base = (work / "FLOORS").read_bytes()
    (work / "B").write_bytes(changed(base, [3, 12, 40], 7))
    (work / "OURS").write_bytes(changed(base, [3, 12], 7))
    (work / "THEIRS").write_bytes(changed(base, [20, 40], 9))

    commands = {
        "info": [tool, "info", "FLOORS"],
        "diff": [tool, "diff", "FLOORS", "B"],
        "textconv": [tool, "textconv", "FLOORS"],
        "merge": [tool, "merge", "FLOORS", "OURS", "THEIRS", "-o", "MERGED"],
    }
    # diff exits 1 for different files, as cmp does.
    expected = {"info": 0, "diff": 1, "textconv": 0, "merge": 0}
    times = {name: [] for name in commands}
    order = [name for name in commands for _ in range(samples)]
    random.shuffle(order)
    for name in order:
        child = subprocess.Popen(commands[name], cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        error = child.stderr.read().decode(errors="replace")
        child.stderr.close()
        if child.returncode != expected[name]:
            sys.exit(f"{' '.join(commands[name])}: exit {child.returncode}: {error}")
        times[name].append(usage.ru_utime + usage.ru_stime)
    json.dump({"samples": samples, "median_s": {name: statistics.median(t) for name, t in times.items()}},
              sys.stdout, indent=2)
    print()


if __name__ == "__main__":
    main()
