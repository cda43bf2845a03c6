#!/usr/bin/python3
"""The solver on a fixed, seeded set of generated levels, as a level maker might draw them.

For each size (coins), LEVELS levels: coins anywhere in the arena, a quarter as many
obstacles, none within 60 pixels of the start position. Each level is solved by
`orbit-level solve` in a process of its own (its peak memory from wait4), every plan is
replayed by `orbit-level render --plan` (the game's rules, frame by frame) and must win in
the frame the solver claimed. Prints one table a solver.

  bench/solver_bench.py BUILD/orbit-level [--before OLD/orbit-level] [--sizes 10,20]
                        [--levels N] [--time-limit S]
"""

import argparse
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

CENTRE, ARENA = 320, 310
START = (335, 320)  # the player's centre in the first frame


def level_text(coins, seed):
    """The level of a size and seed: the same text on every machine and Python 3."""
    rng = random.Random(f"orbit solver bench {coins} {seed}")

    def in_arena():
        while True:
            x, y = rng.randint(CENTRE - ARENA, CENTRE + ARENA), rng.randint(CENTRE - ARENA,
                                                                              CENTRE + ARENA)
            if (x - CENTRE) ** 2 + (y - CENTRE) ** 2 <= ARENA ** 2:
                return x, y

    lines = [f"# solver bench: {coins} coins, seed {seed}"]
    lines += ["coin %d %d" % in_arena() for _ in range(coins)]
    placed = 0
    while placed < coins // 4:
        x, y = in_arena()
        if (x - START[0]) ** 2 + (y - START[1]) ** 2 > 60 ** 2:
            lines.append(f"obstacle {x} {y}")
            placed += 1
    return "\n".join(lines) + "\n"


def solve(tool, path, plan, time_limit, new):
    """One solve, timed and weighed; the plan replayed. Returns a dict."""
    args = [tool, "solve", path, "--plan-out", plan]
    if new:
        args += ["--time-limit", str(time_limit)]
    begin = time.monotonic()
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        out, _ = p.communicate(timeout=time_limit + 20)
        killed = False
    except subprocess.TimeoutExpired:
        p.kill()
        out, _ = p.communicate()
        killed = True
    seconds = time.monotonic() - begin
    peak = getattr(p, "peak", None)  # from wait4, as Weighed reaped the child
    r = {"seconds": seconds, "cpu": getattr(p, "cpu", seconds), "status": p.returncode,
         "out": out, "peak": peak}
    won = re.search(r"won in frame ([0-9]+)", out)
    if killed or p.returncode == 4:
        r["answer"] = "unanswered"
    elif p.returncode == 3:
        r["answer"] = "no plan"
    elif p.returncode == 0 and won:
        r["answer"] = "plan"
        r["frames"] = int(won.group(1))
        r["proven"] = "not proven shortest" not in out
        png = plan + ".png"
        check = subprocess.run([tool, "render", path, png, "--plan", plan], capture_output=True,
                               text=True, timeout=60)
        if f"the level is won in frame {r['frames']}\n" not in check.stdout:
            raise SystemExit(f"{path}: the plan does not win in frame {r['frames']}:\n"
                             f"{check.stdout}{check.stderr}")
        os.remove(png)
    else:
        raise SystemExit(f"{path}: unexpected status {p.returncode}:\n{out}")
    if seconds > time_limit + 0.5 and r["answer"] != "unanswered":
        r["answer"] = "unanswered"  # too late to count
    return r


class Weighed(subprocess.Popen):
    """A Popen that keeps its child's peak memory (KiB) from wait4."""

    def _try_wait(self, wait_flags):
        pid, status, usage = os.wait4(self.pid, wait_flags)
        if pid:
            self.peak = usage.ru_maxrss
            self.cpu = usage.ru_utime + usage.ru_stime
        return pid, status


subprocess.Popen = Weighed


def table(results, sizes, title):
    lines = [f"{title}", "",
             "| coins | plans (proven shortest) | no plan | unanswered | median s | worst s "
             "| median CPU s | worst CPU s | peak MiB |",
             "|---|---|---|---|---|---|---|---|---|"]
    for n in sizes:
        lines.append(f"| {n} | {figures(results[n])} |")
    return "\n".join(lines)


def figures(rs):
    """A table row's figures for the solves `rs`: plans (proven shortest), no plan,
    unanswered, median and worst seconds, median and worst processor seconds, peak MiB."""
    plans = [r for r in rs if r["answer"] == "plan"]
    proven = sum(1 for r in plans if r["proven"])
    nop = sum(1 for r in rs if r["answer"] == "no plan")
    un = sum(1 for r in rs if r["answer"] == "unanswered")
    times = [r["seconds"] for r in rs]
    cpu = [r["cpu"] for r in rs]
    peak = max(r["peak"] or 0 for r in rs) / 1024
    return (f"{len(plans)} ({proven}) | {nop} | {un} | "
            f"{statistics.median(times):.2f} | {max(times):.2f} | "
            f"{statistics.median(cpu):.2f} | {max(cpu):.2f} | {peak:.0f}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("--before", help="an older orbit-level, without --time-limit")
    ap.add_argument("--sizes", default="10,20,30,40,50,60,70,80")
    ap.add_argument("--levels", type=int, default=10)
    ap.add_argument("--time-limit", type=float, default=10.0)
    a = ap.parse_args()
    sizes = [int(n) for n in a.sizes.split(",")]
    tools = [("after", a.tool, True)]
    if a.before:
        tools.insert(0, ("before", a.before, False))
    with tempfile.TemporaryDirectory(prefix="orbit-solver-bench-") as d:
        for name, tool, new in tools:
            results = {}
            for n in sizes:
                results[n] = []
                for seed in range(a.levels):
                    text = os.path.join(d, f"{n}-{seed}.txt")
                    with open(text, "w") as f:
                        f.write(level_text(n, seed))
                    path = os.path.join(d, f"{n}-{seed}")
                    subprocess.run([tool, "pack", text, path], check=True)
                    r = solve(tool, path, os.path.join(d, "plan"), a.time_limit, new)
                    results[n].append(r)
                    print(f"{name} {n} coins seed {seed}: {r['answer']} "
                          f"{r.get('frames', '')}{'' if r.get('proven', True) else ' (not proven)'}"
                          f" {r['seconds']:.2f} s ({r['cpu']:.2f} s CPU) {(r['peak'] or 0) // 1024} MiB",
                          file=sys.stderr, flush=True)
            load = os.getloadavg()[0]
            print(table(results, sizes, f"{name}: {tool} (load average {load:.1f} at the end)"),
                  flush=True)
            print(flush=True)


if __name__ == "__main__":
    main()
