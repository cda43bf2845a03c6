#!/usr/bin/python3
"""Start-up and CPU per frame of two builds of the game, measured in turns under the same
conditions (a machine shared with other work drifts; taking the builds in turns, each run
in the other order, spreads that drift over both), as bench/run.py measures them:
  first frame     from just before the traced game is started to its first present, on a bare
                  Xvfb started with -noreset; "pads opened" is how long opening SDL's game
                  controllers took, after that present (builds that have them)
  CPU per frame   user + system time of a game that times out after 2000 frames, less that of
                  one that ends in its first frame, divided by the 1999 frames between

Both builds need ORBIT_BENCH=ON (bench/run.sh makes one):
  RUNS=5 /usr/bin/python3 bench/compare.py OLD_BUILD NEW_BUILD
"""

import os
import shutil
import statistics
import sys

from run import FRAMES, folder, timed, traced

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from xharness import XServer  # noqa: E402

RUNS = int(os.environ.get("RUNS", "5"))


def main():
    builds = {"old": sys.argv[1], "new": sys.argv[2]}
    far = bytes([1, 0]) + (1000).to_bytes(2, "little") * 2   # never collected: times out
    at_start = bytes([0, 1]) + (334).to_bytes(2, "little") + (320).to_bytes(2, "little")
    dirs = {}
    for name, build in builds.items():
        dirs[name, "long"] = folder(os.path.join(build, "orbit"), far)
        dirs[name, "short"] = folder(os.path.join(build, "orbit"), at_start)
        dirs[name, "traced"] = folder(os.path.join(build, "bench", "orbit-traced"), far)
    fig = {}
    server = XServer()
    env = {k: v for k, v in os.environ.items() if k != "SDL_VIDEODRIVER"}
    env["DISPLAY"] = server.name
    try:
        for run in range(RUNS):
            print(f"run {run + 1} of {RUNS} ...", file=sys.stderr)
            order = ["old", "new"] if run % 2 == 0 else ["new", "old"]
            for name in order:
                stages, _, _ = traced([os.path.join(dirs[name, "traced"], "orbit-traced")], env,
                                      esc_after=0.5)
                fig.setdefault((name, "first frame"), []).append(stages["present"])
                if "pads" in stages:
                    fig.setdefault((name, "pads opened"), []).append(
                        stages["pads"] - stages["present"])
                cpu_long, _, _, _ = timed([os.path.join(dirs[name, "long"], "orbit")], env, server)
                cpu_short, _, _, _ = timed([os.path.join(dirs[name, "short"], "orbit")], env,
                                           server)
                fig.setdefault((name, "cpu"), []).append(
                    (cpu_long - cpu_short) / (FRAMES - 1) * 1000)
    finally:
        server.close()
        for d in dirs.values():
            shutil.rmtree(d, ignore_errors=True)

    print()
    print(f"| figure ({RUNS} runs, in turns) | old: median | min-max | new: median | min-max |")
    print("|---|---|---|---|---|")
    for key, unit, fmt in (("first frame", "ms", "{:.1f}"), ("pads opened", "ms", "{:.2f}"),
                           ("cpu", "ms", "{:.3f}")):
        cells = []
        for name in ("old", "new"):
            values = fig.get((name, key))
            if not values:
                cells += ["-", "-"]
                continue
            cells += [f"{fmt.format(statistics.median(values))} {unit}",
                      f"{fmt.format(min(values))}-{fmt.format(max(values))}"]
        label = {"cpu": "CPU per frame"}.get(key, key)
        print(f"| {label} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
