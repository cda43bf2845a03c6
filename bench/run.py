#!/usr/bin/python3
"""Measures the real game in a real window under Xvfb and prints one table.

Each figure is the median of RUNS runs, with the smallest and largest value seen:
  CPU per frame   user + system time of a run that times out after 2000 frames, less that
                  of a run that ends in its first frame, divided by the 1999 frames between
  peak memory     maximum resident set of the 2000-frame run
  wall time       of the 2000-frame run, against 1999 x 1000/60 ms plus the short run's time
  frame intervals between presents, from a build that traces each present
  start-up        from starting the process to the first frame presented
  headless        frames per second of the frame code, drawing into memory and not drawing
  comparison      the same scene drawn with SDL_Renderer and triangle-fan ovals
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from xharness import XServer  # noqa: E402  (the tests' harness, beside this folder)

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build"
RUNS = int(os.environ.get("RUNS", "3"))
FRAMES = 2000
TIME = "/usr/bin/time"


def folder(exe, level):
    d = tempfile.mkdtemp(prefix="orbit-bench-")
    shutil.copy(exe, d)
    with open(os.path.join(d, "1"), "wb") as f:
        f.write(level)
    return d


def timed(cmd, env):
    """Runs cmd under /usr/bin/time; returns (cpu seconds, peak KiB, wall seconds)."""
    with tempfile.NamedTemporaryFile("r", prefix="orbit-time-") as out:
        subprocess.run([TIME, "-f", "%U %S %M %e", "-o", out.name, *cmd], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        user, system, rss, wall = out.read().split()[-4:]
    return float(user) + float(system), int(rss), float(wall)


def traced(cmd, env):
    """Runs the tracing build; returns (start-up ms, intervals in ms)."""
    started = time.monotonic_ns() // 1000
    done = subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=120)
    stamps = [int(line.split()[1]) for line in done.stderr.splitlines()
              if line.startswith("present ")]
    return (stamps[0] - started) / 1000, [(b - a) / 1000 for a, b in zip(stamps, stamps[1:])]


def row(name, values, unit, target, met, fmt="{:.3f}"):
    med = statistics.median(values)
    spread = f"{fmt.format(min(values))}-{fmt.format(max(values))}"
    print(f"| {name} | {fmt.format(med)} {unit} | {spread} | {target} | "
          f"{'yes' if met(med) else 'NO'} |")


def main():
    far = bytes([1, 0]) + (1000).to_bytes(2, "little") * 2   # never collected: times out
    at_start = bytes([0, 1]) + (334).to_bytes(2, "little") + (320).to_bytes(2, "little")
    orbit = os.path.join(BUILD, "orbit")
    traced_exe = os.path.join(BUILD, "bench", "orbit-traced")
    naive = os.path.join(BUILD, "bench", "naive-renderer")
    xvfb = XServer()
    env = {k: v for k, v in os.environ.items() if k != "SDL_VIDEODRIVER"}
    env["DISPLAY"] = xvfb.name
    dirs = {"long": folder(orbit, far), "short": folder(orbit, at_start),
            "traced": folder(traced_exe, far)}
    levels = dirs["long"]
    fig = {k: [] for k in ("cpu", "rss", "wall", "naive_cpu", "naive_rss", "ratio", "mem_ratio",
                           "startup", "worst", "pattern", "per60")}
    try:
        for run in range(RUNS):
            print(f"run {run + 1} of {RUNS} ...", file=sys.stderr)
            cpu_long, rss, wall_long = timed([os.path.join(dirs["long"], "orbit")], env)
            cpu_short, _, wall_short = timed([os.path.join(dirs["short"], "orbit")], env)
            n_long, n_rss, _ = timed([naive, os.path.join(levels, "1"), str(FRAMES)], env)
            n_short, _, _ = timed([naive, os.path.join(levels, "1"), "1"], env)
            per_frame = (cpu_long - cpu_short) / (FRAMES - 1) * 1000
            naive_frame = (n_long - n_short) / (FRAMES - 1) * 1000
            fig["cpu"].append(per_frame)
            fig["rss"].append(rss / 1024)
            fig["naive_cpu"].append(naive_frame)
            fig["naive_rss"].append(n_rss / 1024)
            fig["ratio"].append(per_frame / naive_frame)
            fig["mem_ratio"].append(rss / n_rss)
            ideal = (FRAMES - 1) * 1000 / 60 / 1000 + wall_short
            fig["wall"].append((wall_long / ideal - 1) * 100)

            startup, intervals = traced([os.path.join(dirs["traced"], "orbit-traced")], env)
            fig["startup"].append(startup)
            fig["worst"].append(max(intervals))
            rounded = [round(i) for i in intervals]
            fig["pattern"].append(100 * sum(r in (16, 17) for r in rounded) / len(rounded))
            sums = [sum(intervals[i:i + 60]) for i in range(0, len(intervals) - 59, 60)]
            fig["per60"].append(statistics.median(sums))
        draws, steps = [], []
        for _ in range(RUNS):
            out = subprocess.run([os.path.join(BUILD, "bench", "headless-bench"),
                                  os.path.join(BUILD, "1"), "2"], capture_output=True, text=True,
                                 check=True).stdout.split()
            draws.append(float(out[1]))
            steps.append(float(out[3]))
    finally:
        xvfb.close()
        for d in dirs.values():
            shutil.rmtree(d, ignore_errors=True)

    print()
    print(f"| figure ({RUNS} runs) | median | min-max | target | met |")
    print("|---|---|---|---|---|")
    row("CPU per frame, orbit", fig["cpu"], "ms", "", lambda m: True)
    row("CPU per frame, naive SDL_Renderer", fig["naive_cpu"], "ms", "", lambda m: True)
    row("CPU per frame, orbit / naive", fig["ratio"], "", "<= 0.15", lambda m: m <= 0.15)
    row("peak memory, orbit", fig["rss"], "MiB", "<= 16 MiB", lambda m: m <= 16, "{:.1f}")
    row("peak memory, naive SDL_Renderer", fig["naive_rss"], "MiB", "", lambda m: True,
        "{:.1f}")
    row("peak memory, orbit / naive", fig["mem_ratio"], "", "", lambda m: True, "{:.2f}")
    row("wall time of 2000 frames past ideal", fig["wall"], "%", "<= 0.5 %",
        lambda m: abs(m) <= 0.5, "{:.2f}")
    row("intervals that round to 16 or 17 ms", fig["pattern"], "%", "the 16/17/17 pattern",
        lambda m: m >= 99, "{:.1f}")
    row("60 frame intervals", fig["per60"], "ms", "1000 ms", lambda m: abs(m - 1000) <= 2,
        "{:.1f}")
    row("worst frame interval", fig["worst"], "ms", "<= 20 ms", lambda m: m <= 20, "{:.1f}")
    row("start-up to first frame", fig["startup"], "ms", "<= 100 ms", lambda m: m <= 100,
        "{:.1f}")
    row("headless frames/s, drawing", draws, "", ">= 5,000", lambda m: m >= 5000, "{:,.0f}")
    row("headless frames/s, not drawing", steps, "", ">= 1,000,000", lambda m: m >= 1e6,
        "{:,.0f}")


if __name__ == "__main__":
    main()
