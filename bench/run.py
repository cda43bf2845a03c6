#!/usr/bin/python3
"""Measures the real game in a real window under Xvfb and prints one table.

The X server is started with -noreset, as a desktop's server never resets (its window
manager and panel stay connected); figures that a window manager changes are measured on a
bare server and under openbox. Each figure is the median of RUNS runs, with the smallest and
largest value seen:
  CPU per frame   user + system time of a run that times out after 2000 frames, less that
                  of a run that ends in its first frame, divided by the 1999 frames between;
                  "whole machine" adds the X server's time over the same runs (/proc)
  peak memory     maximum resident set of the 2000-frame run
  wall time       of the 2000-frame run, against 1999 x 1000/60 ms plus the short run's time
  frame intervals between presents, from a build that traces each present
  start-up        from just before the process is started to each stage the traced build
                  reports: main, SDL_Init done, window created, window framed and placed,
                  first level loaded, first frame presented
  way out         from the present of the frame in which Esc is seen to the process's end
  under load      frame intervals with two busy processes on the machine's two cores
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
TICKS = os.sysconf("SC_CLK_TCK")
STAGES = ["main", "sdl-init", "window", "framed", "surface", "playing", "present"]


def folder(exe, level):
    d = tempfile.mkdtemp(prefix="orbit-bench-")
    shutil.copy(exe, d)
    with open(os.path.join(d, "1"), "wb") as f:
        f.write(level)
    return d


def cpu_of(pid):
    """User + system seconds a process has used so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def timed(cmd, env, server):
    """Runs cmd under /usr/bin/time; returns (cpu s, peak KiB, wall s, X server cpu s)."""
    with tempfile.NamedTemporaryFile("r", prefix="orbit-time-") as out:
        before = cpu_of(server.proc.pid)
        subprocess.run([TIME, "-f", "%U %S %M %e", "-o", out.name, *cmd], env=env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
        xcpu = cpu_of(server.proc.pid) - before
        user, system, rss, wall = out.read().split()[-4:]
    return float(user) + float(system), int(rss), float(wall), xcpu


def traced(cmd, env, esc_after=None):
    """Runs the tracing build; with esc_after, presses Esc that many seconds in. Returns
    (stage -> ms from the start, present times in ms, ms from the last present to the
    process's end)."""
    started = time.monotonic_ns() / 1000
    p = subprocess.Popen(cmd, env=env, stderr=subprocess.PIPE, text=True)
    if esc_after is not None:
        time.sleep(esc_after)
        subprocess.run(["xdotool", "key", "Escape"], env=env, check=True, timeout=10)
    _, err = p.communicate(timeout=120)
    ended = time.monotonic_ns() / 1000
    stages, presents = {}, []
    for line in err.splitlines():
        name, _, stamp = line.partition(" ")
        if not stamp.isdigit():
            continue
        stages.setdefault(name, (int(stamp) - started) / 1000)
        if name == "present":
            presents.append((int(stamp) - started) / 1000)
    return stages, presents, ended / 1000 - started / 1000 - presents[-1]


def pacing(presents):
    intervals = [b - a for a, b in zip(presents, presents[1:])]
    rounded = [round(i) for i in intervals]
    sums = [sum(intervals[i:i + 60]) for i in range(0, len(intervals) - 59, 60)]
    return {
        "worst": max(intervals),
        "pattern": 100 * sum(r in (16, 17) for r in rounded) / len(rounded),
        "late": 100 * sum(i > 18 for i in intervals) / len(intervals),
        "per60": statistics.median(sums),
        "per60max": max(sums),
    }


def row(name, values, unit, target="", met=None, fmt="{:.3f}"):
    med = statistics.median(values)
    spread = f"{fmt.format(min(values))}-{fmt.format(max(values))}"
    verdict = "" if met is None else ("yes" if met(med) else "NO")
    print(f"| {name} | {fmt.format(med)} {unit} | {spread} | {target} | {verdict} |")


def main():
    far = bytes([1, 0]) + (1000).to_bytes(2, "little") * 2   # never collected: times out
    at_start = bytes([0, 1]) + (334).to_bytes(2, "little") + (320).to_bytes(2, "little")
    orbit = os.path.join(BUILD, "orbit")
    traced_exe = os.path.join(BUILD, "bench", "orbit-traced")
    naive = os.path.join(BUILD, "bench", "naive-renderer")
    dirs = {"long": folder(orbit, far), "short": folder(orbit, at_start),
            "traced": folder(traced_exe, far)}
    traced_cmd = [os.path.join(dirs["traced"], "orbit-traced")]
    levels = dirs["long"]
    fig = {}

    def add(key, value):
        fig.setdefault(key, []).append(value)

    servers = {"bare": XServer(), "openbox": XServer(window_manager=True)}
    try:
        for run in range(RUNS):
            print(f"run {run + 1} of {RUNS} ...", file=sys.stderr)
            server = servers["bare"]
            env = {k: v for k, v in os.environ.items() if k != "SDL_VIDEODRIVER"}
            env["DISPLAY"] = server.name
            cpu_long, rss, wall_long, x_long = timed([os.path.join(dirs["long"], "orbit")], env,
                                                     server)
            cpu_short, _, wall_short, x_short = timed([os.path.join(dirs["short"], "orbit")],
                                                      env, server)
            n_long, n_rss, _, nx_long = timed([naive, os.path.join(levels, "1"), str(FRAMES)],
                                              env, server)
            n_short, _, _, nx_short = timed([naive, os.path.join(levels, "1"), "1"], env, server)
            per_frame = (cpu_long - cpu_short) / (FRAMES - 1) * 1000
            naive_frame = (n_long - n_short) / (FRAMES - 1) * 1000
            whole = (cpu_long + x_long - cpu_short - x_short) / (FRAMES - 1) * 1000
            naive_whole = (n_long + nx_long - n_short - nx_short) / (FRAMES - 1) * 1000
            add("cpu", per_frame)
            add("naive_cpu", naive_frame)
            add("ratio", per_frame / naive_frame)
            add("whole", whole)
            add("naive_whole", naive_whole)
            add("whole_ratio", whole / naive_whole)
            add("rss", rss / 1024)
            add("naive_rss", n_rss / 1024)
            ideal = (FRAMES - 1) * 1000 / 60 / 1000 + wall_short
            add("wall", (wall_long / ideal - 1) * 100)

            _, presents, _ = traced(traced_cmd, env)
            for key, value in pacing(presents).items():
                add(key, value)
            for kind, server in servers.items():
                env["DISPLAY"] = server.name
                stages, _, out = traced(traced_cmd, env, esc_after=0.5)
                for stage in STAGES:
                    add(f"{kind} {stage}", stages[stage])
                add(f"{kind} exit", out)

            # Two busy processes on the two cores, as a build or a browser tab would be.
            env["DISPLAY"] = servers["bare"].name
            busy = [subprocess.Popen([sys.executable, "-c", "while True: pass"])
                    for _ in range(2)]
            try:
                _, presents, _ = traced(traced_cmd, env, esc_after=20)
            finally:
                for b in busy:
                    b.kill()
                    b.wait()
            for key, value in pacing(presents).items():
                add(f"load {key}", value)
        draws, steps = [], []
        for _ in range(RUNS):
            out = subprocess.run([os.path.join(BUILD, "bench", "headless-bench"),
                                  os.path.join(BUILD, "1"), "2"], capture_output=True, text=True,
                                 check=True).stdout.split()
            draws.append(float(out[1]))
            steps.append(float(out[3]))
    finally:
        for server in servers.values():
            server.close()
        for d in dirs.values():
            shutil.rmtree(d, ignore_errors=True)

    print()
    print(f"| figure ({RUNS} runs) | median | min-max | target | met |")
    print("|---|---|---|---|---|")
    row("CPU per frame, orbit", fig["cpu"], "ms")
    row("CPU per frame, naive SDL_Renderer", fig["naive_cpu"], "ms")
    row("CPU per frame, orbit / naive", fig["ratio"], "", "<= 0.15", lambda m: m <= 0.15)
    row("whole machine per frame (game + X server), orbit", fig["whole"], "ms")
    row("whole machine per frame, naive SDL_Renderer", fig["naive_whole"], "ms")
    row("whole machine per frame, orbit / naive", fig["whole_ratio"], "", "<= 0.15",
        lambda m: m <= 0.15)
    row("peak memory, orbit", fig["rss"], "MiB", "<= 16 MiB", lambda m: m <= 16, "{:.1f}")
    row("peak memory, naive SDL_Renderer", fig["naive_rss"], "MiB", fmt="{:.1f}")
    row("wall time of 2000 frames past ideal", fig["wall"], "%", "<= 0.5 %",
        lambda m: abs(m) <= 0.5, "{:.2f}")
    row("intervals that round to 16 or 17 ms", fig["pattern"], "%", "the 16/17/17 pattern",
        lambda m: m >= 99, "{:.1f}")
    row("60 frame intervals", fig["per60"], "ms", "1000 ms", lambda m: abs(m - 1000) <= 2,
        "{:.1f}")
    row("worst frame interval", fig["worst"], "ms", "<= 20 ms", lambda m: m <= 20, "{:.1f}")
    for kind in ("bare", "openbox"):
        for stage, what in zip(STAGES, ["main entered", "SDL_Init done", "window created",
                                        "window framed and placed", "window surface ready",
                                        "first level loaded", "first frame shown"]):
            last = stage == "present"
            row(f"start-up ({kind}): {what}", fig[f"{kind} {stage}"], "ms",
                "<= 50 ms" if last else "", (lambda m: m <= 50) if last else None, "{:.1f}")
        row(f"way out ({kind}): Esc's frame to process end", fig[f"{kind} exit"], "ms",
            "<= 20 ms", lambda m: m <= 20, "{:.1f}")
    row("under load: intervals that round to 16 or 17 ms", fig["load pattern"], "%",
        fmt="{:.1f}")
    row("under load: intervals over 18 ms", fig["load late"], "%", fmt="{:.2f}")
    row("under load: worst frame interval", fig["load worst"], "ms", fmt="{:.1f}")
    row("under load: 60 frame intervals (median of a run)", fig["load per60"], "ms",
        fmt="{:.1f}")
    row("under load: 60 frame intervals (longest of a run)", fig["load per60max"], "ms",
        fmt="{:.1f}")
    row("headless frames/s, drawing", draws, "", ">= 5,000", lambda m: m >= 5000, "{:,.0f}")
    row("headless frames/s, not drawing", steps, "", ">= 1,000,000", lambda m: m >= 1e6,
        "{:,.0f}")


if __name__ == "__main__":
    main()
