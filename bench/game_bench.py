#!/usr/bin/python3
"""The solver on whole games: `orbit-level solve LEVEL1 LEVEL2`, before and after.

Three parts, each in a table (a solve in a process of its own, its wall and processor time
and its peak memory from wait4, as bench/solver_bench.py measures them):

  pairs      for each size, PAIRS pairs of solver_bench.py's generated levels (seeds 2i and
             2i+1 of that size), each solved as a game with --time-limit 20. "Answered": a plan
             or a proof of none within 20.5 s. Every plan is replayed, level 1 from the start
             and level 2 from the angle and radius level 1's block says the next level starts
             with, by `orbit-level render --plan`, and must win in the frames claimed. Counts
             the pairs the old solver said had no plan and the new one won.
  winnable   levels that can be won by construction (bench/winnable-level, on the game's own
             rules), SEEDS of each size, each solved alone with --time-limit 10: the answer
             must be a plan, never "no plan". How many plans came within the limit, and how
             long after the start the answer came.
  shipped    the shipped levels (levels/data/1.txt and 2.txt, packed): the game, RUNS times
             with each solver, and level 1 and level 2 alone with the new one; then the new
             one's states by part (solve --shares).
  dense      the densest levels a file holds (255 coins on the start spot, alone and with 255
             obstacles on one spot), each alone and as both levels of a game, RUNS times with
             each solver: the level is won in frame 1, the game in frame 2.

  bench/game_bench.py BUILD/orbit-level [--before OLD/orbit-level]
                      [--winnable BUILD/bench/winnable-level] [--parts pairs,winnable,shipped,dense]
                      [--sizes 10,20] [--pairs N] [--winnable-sizes 60,100] [--seeds N]
                      [--runs N]

Any plan that does not replay, any "no plan" for a winnable level and any new "no plan" where
the old solver had a plan are counted in a last line, and the exit status is then 1.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import solver_bench  # noqa: E402  (its level_text, and its Popen that keeps wait4's figures)
from solver_bench import level_text  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FAILURES = []  # every replay that failed and every wrong answer, said at the end


def fail(message):
    FAILURES.append(message)
    print(f"FAILED: {message}", file=sys.stderr, flush=True)


def run(args, timeout):
    """Runs a solve; returns (status or None when killed, stdout, wall s, CPU s, peak KiB)."""
    begin = time.monotonic()
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        out, _ = p.communicate(timeout=timeout)
        status = p.returncode
    except subprocess.TimeoutExpired:
        p.kill()
        out, _ = p.communicate()
        status = None
    seconds = time.monotonic() - begin
    return status, out, seconds, getattr(p, "cpu", seconds), getattr(p, "peak", None) or 0


def replay(tool, level, plan, frames, start=None):
    """Plays a plan by the game's rules; it must win in `frames`. True when it does."""
    args = [tool, "render", level, plan + ".png", "--plan", plan]
    if start:
        args += ["--angle", start[0], "--radius", start[1]]
    check = subprocess.run(args, capture_output=True, text=True, timeout=120)
    if os.path.exists(plan + ".png"):
        os.remove(plan + ".png")
    if f"the level is won in frame {frames}\n" in check.stdout:
        return True
    fail(f"{level}: the plan {plan} does not win in frame {frames}"
         f"{' from ' + ' '.join(start) if start else ''}: {check.stdout.strip()} "
         f"{check.stderr.strip()}")
    return False


def won_in(out, path):
    m = re.search(re.escape(path) + r": won in frame ([0-9]+)", out)
    return int(m.group(1)) if m else None


def next_start(out, path):
    """The angle and radius that the block of `path` says the next level starts with."""
    block = out[out.index(path + ": won in frame"):]
    m = re.search(r"next level starts with --angle (\S+) --radius (-?[0-9]+)", block)
    return m.group(1), m.group(2)


def classify(r, time_limit, label):
    """Sets r["answer"]: plan, no plan or unanswered (a gave-up, a kill or a late answer)."""
    if r["status"] is None or r["status"] == 4:
        r["answer"] = "unanswered"
    elif r["status"] == 3:
        r["answer"] = "no plan"
    elif r["status"] == 0:
        r["answer"] = "plan"
        r["proven"] = "not proven shortest" not in r["out"]
    else:
        raise SystemExit(f"{label}: unexpected status {r['status']}:\n{r['out']}")
    if r["seconds"] > time_limit + 0.5 and r["answer"] != "unanswered":
        r["late"] = r["answer"]
        r["answer"] = "unanswered"  # too late to count


def solve_game(tool, one, two, plan, time_limit, label):
    """One game solved, timed and weighed; both parts of its plan replayed."""
    # The old solver takes the time limit for each level in turn: up to twice as long.
    status, out, seconds, cpu, peak = run(
        [tool, "solve", one, two, "--time-limit", str(time_limit), "--plan-out", plan],
        2 * time_limit + 20)
    r = {"status": status, "out": out, "seconds": seconds, "cpu": cpu, "peak": peak}
    classify(r, time_limit, label)
    if status == 0:
        frames = [won_in(out, one), won_in(out, two)]
        if None in frames:
            raise SystemExit(f"{label}: a plan without a frame for each level:\n{out}")
        r["frames"] = frames
        game = re.search(r"the game: won in frame ([0-9]+)", out)
        if game and int(game.group(1)) != sum(frames):
            fail(f"{label}: the game's frame {game.group(1)} is not {frames[0]} + {frames[1]}")
        r["replayed"] = (replay(tool, one, plan + ".1", frames[0]) and
                         replay(tool, two, plan + ".2", frames[1], next_start(out, one)))
    return r


def solve_level(tool, level, plan, time_limit, label, start=None):
    args = [tool, "solve", level, "--time-limit", str(time_limit), "--plan-out", plan]
    if start:
        args += ["--angle", start[0], "--radius", start[1]]
    status, out, seconds, cpu, peak = run(args, 2 * time_limit + 20)
    r = {"status": status, "out": out, "seconds": seconds, "cpu": cpu, "peak": peak}
    classify(r, time_limit, label)
    m = re.search(r"won in frame ([0-9]+) \(([0-9]+) states, ([0-9.]+) s\)", out)
    if status == 0:
        r["frames"] = int(m.group(1))
        r["states"] = int(m.group(2))
        r["replayed"] = replay(tool, level, plan, r["frames"], start)
    return r


def line(name, label, r):
    frames = r.get("frames", "")
    if isinstance(frames, list):
        frames = f"{frames[0]}+{frames[1]}"
    late = f" (late: {r['late']})" if "late" in r else ""
    proven = "" if r.get("proven", True) else " (not proven)"
    print(f"{name} {label}: {r['answer']}{late} {frames}{proven} {r['seconds']:.2f} s "
          f"({r['cpu']:.2f} s CPU) {r['peak'] // 1024} MiB", file=sys.stderr, flush=True)


def load():
    return "load average %.1f %.1f %.1f" % os.getloadavg()


def pairs_table(results, sizes):
    rows = ["| coins | pairs | plans (proven shortest) | no plan | unanswered | median s "
            "| worst s | median CPU s | worst CPU s | peak MiB |",
            "|---|---|---|---|---|---|---|---|---|---|"]
    for n in sizes:
        rows.append(f"| {n} | {len(results[n])} | {solver_bench.figures(results[n])} |")
    return "\n".join(rows)


def pairs(a, tools, d):
    sizes = [int(n) for n in a.sizes.split(",")]
    by_tool = {}
    for name, tool in tools:
        results = {}
        for n in sizes:
            results[n] = []
            for i in range(a.pairs):
                paths = []
                for seed in (2 * i, 2 * i + 1):
                    text = os.path.join(d, f"{n}-{seed}.txt")
                    with open(text, "w") as f:
                        f.write(level_text(n, seed))
                    paths.append(os.path.join(d, f"{n}-{seed}"))
                    subprocess.run([tool, "pack", text, paths[-1]], check=True)
                label = f"{n} coins, seeds {2 * i} and {2 * i + 1}"
                r = solve_game(tool, paths[0], paths[1], os.path.join(d, "plan"), a.time_limit,
                               f"{name} {label}")
                results[n].append(r)
                line(name, label, r)
        by_tool[name] = results
        print(f"Pairs of generated levels solved as a game, {name}: {tool} "
              f"(--time-limit {a.time_limit:g}; {load()} at the end)\n", flush=True)
        print(pairs_table(results, sizes) + "\n", flush=True)
    if "before" in by_tool:
        wrong = []
        for n in sizes:
            for i, (b, r) in enumerate(zip(by_tool["before"][n], by_tool["after"][n])):
                if b["status"] == 3 and r["answer"] == "plan":
                    wrong.append(f"{n} coins, seeds {2 * i} and {2 * i + 1}")
                if r["status"] == 3 and b["status"] == 0:
                    fail(f"{n} coins, seeds {2 * i} and {2 * i + 1}: the old solver won the "
                         f"game, the new one says no plan")
        print(f"The old solver said \"no plan\" where the new one won the game: {len(wrong)} "
              f"pairs{': ' + '; '.join(wrong) if wrong else ''}\n", flush=True)


def winnable(a, tools, d):
    sizes = [int(n) for n in a.winnable_sizes.split(",")]
    limit = a.winnable_time_limit
    made = {}
    for n in sizes:
        for seed in range(a.seeds):
            path = os.path.join(d, f"winnable-{n}-{seed}")
            out = subprocess.run([a.winnable, str(n), str(seed), path, path + ".plan"],
                                 capture_output=True, text=True, check=True).stdout
            frames = int(re.search(r"won by its plan in frame ([0-9]+)", out).group(1))
            obstacles = int(re.search(r"([0-9]+) obstacles", out).group(1))
            replay(tools[-1][1], path, path + ".plan", frames)  # its own plan wins
            made[n, seed] = (path, frames, obstacles)
    for name, tool in tools:
        rows = ["| coins | levels | obstacles | plans in the limit (proven shortest) | no plan "
                "| unanswered | median s | worst s | worst past the limit | median CPU s "
                "| worst CPU s | peak MiB | shortest / constructed frames |",
                "|---|---|---|---|---|---|---|---|---|---|---|---|---|"]
        for n in sizes:
            rs = []
            for seed in range(a.seeds):
                path, frames, obstacles = made[n, seed]
                label = f"{n} coins (winnable), seed {seed}"
                r = solve_level(tool, path, os.path.join(d, "plan"), limit, f"{name} {label}")
                r["built"], r["obstacles"] = frames, obstacles
                if r["status"] == 3:
                    fail(f"{name} {label}: no plan for a level its own plan wins")
                rs.append(r)
                line(name, label, r)
            plans = [r for r in rs if r["answer"] == "plan"]
            times = [r["seconds"] for r in rs]
            cpu = [r["cpu"] for r in rs]
            ratio = [r["frames"] / r["built"] for r in plans]
            rows.append(
                f"| {n} | {len(rs)} | {min(r['obstacles'] for r in rs)}-"
                f"{max(r['obstacles'] for r in rs)} | {len(plans)} "
                f"({sum(r['proven'] for r in plans)}) | "
                f"{sum(r['answer'] == 'no plan' for r in rs)} | "
                f"{sum(r['answer'] == 'unanswered' for r in rs)} | "
                f"{statistics.median(times):.2f} | {max(times):.2f} | "
                f"{max(times) - limit:+.2f} | {statistics.median(cpu):.2f} | {max(cpu):.2f} | "
                f"{max(r['peak'] for r in rs) / 1024:.0f} | "
                + (f"{min(ratio):.2f}-{max(ratio):.2f} |" if ratio else "- |"))
        print(f"Levels winnable by construction, each alone, {name}: {tool} "
              f"(--time-limit {limit:g}; {load()} at the end)\n", flush=True)
        print("\n".join(rows) + "\n", flush=True)


def shipped(a, tools, d):
    paths = []
    for n in ("1", "2"):
        paths.append(os.path.join(d, f"shipped-{n}"))
        subprocess.run([tools[-1][1], "pack", os.path.join(SOURCE, "levels", "data", n + ".txt"),
                        paths[-1]], check=True)
    rows = ["| solve | solver | runs | answer | median s | min-max s | median CPU s "
            "| min-max CPU s | peak MiB |", "|---|---|---|---|---|---|---|---|---|"]

    def row(what, name, rs):
        times = sorted(r["seconds"] for r in rs)
        cpu = sorted(r["cpu"] for r in rs)
        answers = {r["answer"] + (" in frame " + "+".join(map(str, r["frames"]))
                                  if isinstance(r.get("frames"), list) else
                                  f" in frame {r['frames']}" if "frames" in r else "")
                   for r in rs}
        rows.append(f"| {what} | {name} | {len(rs)} | {'; '.join(sorted(answers))} | "
                    f"{statistics.median(times):.3f} | {times[0]:.3f}-{times[-1]:.3f} | "
                    f"{statistics.median(cpu):.3f} | {cpu[0]:.3f}-{cpu[-1]:.3f} | "
                    f"{max(r['peak'] for r in rs) / 1024:.0f} |")

    # In turns, so that a change in the machine's load falls on both.
    games = {name: [] for name, _ in tools}
    for run_ in range(a.runs):
        for name, tool in tools:
            r = solve_game(tool, paths[0], paths[1], os.path.join(d, "plan"), a.time_limit,
                           f"{name} the shipped game")
            games[name].append(r)
            line(name, f"the shipped game, run {run_ + 1}", r)
    for name, _ in tools:
        row("1 2 (the game)", name, games[name])
    name, tool = tools[-1]
    ones = [solve_level(tool, paths[0], os.path.join(d, "plan"), a.time_limit, "shipped 1")
            for _ in range(a.runs)]
    row("1 alone", name, ones)
    start = next_start(ones[0]["out"], paths[0])
    twos = [solve_level(tool, paths[1], os.path.join(d, "plan"), a.time_limit, "shipped 2", start)
            for _ in range(a.runs)]
    row(f"2 alone, from --angle {start[0]} --radius {start[1]}", name, twos)
    twos_fresh = [solve_level(tool, paths[1], os.path.join(d, "plan"), a.time_limit, "shipped 2")
                  for _ in range(a.runs)]
    row("2 alone, from the game's start", name, twos_fresh)
    print(f"The shipped levels ({load()} at the end)\n", flush=True)
    print("\n".join(rows) + "\n", flush=True)
    # Where the game's search spends its states, to see where the next gain lies.
    out = subprocess.run([tool, "solve", paths[0], paths[1], "--time-limit", "0", "--shares"],
                         capture_output=True, text=True, check=True).stdout
    shares = out[out.index("states by part"):].replace(d + "/", "")
    print(f"The shipped game's states by part, {name} ({tool}):\n\n```\n{shares}```\n",
          flush=True)


def dense(a, tools, d):
    """The densest levels a file holds: 255 coins on the start spot, alone and with 255
    obstacles on one spot far from it, alone and as both levels of a game."""
    paths = {}
    texts = {"255 coins": "coin 334 320\n" * 255,
             "255 coins, 255 obstacles": "coin 334 320\n" * 255 + "obstacle 600 320\n" * 255}
    for i, (what, text) in enumerate(texts.items()):
        paths[what] = os.path.join(d, f"dense-{i}")
        with open(paths[what] + ".txt", "w") as f:
            f.write(text)
        subprocess.run([tools[-1][1], "pack", paths[what] + ".txt", paths[what]], check=True)
    rows = ["| solve | solver | runs | answer | median s | median CPU s | peak MiB |",
            "|---|---|---|---|---|---|---|"]
    plan = os.path.join(d, "plan")
    for what, path in paths.items():
        for game in (False, True):
            for name, tool in tools:
                rs = []
                for _ in range(a.runs):
                    r = (solve_game(tool, path, path, plan, a.time_limit, what) if game else
                         solve_level(tool, path, plan, a.time_limit, what))
                    line(name, what, r)
                    rs.append(r)
                frames = {"+".join(map(str, r["frames"])) if isinstance(r.get("frames"), list)
                          else str(r.get("frames", "")) for r in rs}
                answers = "; ".join(sorted({r["answer"] for r in rs})) + " " + ", ".join(frames)
                rows.append(f"| {what}{' as both levels' if game else ''} | {name} | {len(rs)} "
                            f"| {answers} | {statistics.median(r['seconds'] for r in rs):.3f} | "
                            f"{statistics.median(r['cpu'] for r in rs):.3f} | "
                            f"{max(r['peak'] for r in rs) / 1024:.0f} |")
    print(f"The densest levels ({load()} at the end)\n", flush=True)
    print("\n".join(rows) + "\n", flush=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("tool")
    ap.add_argument("--before", help="an older orbit-level, which solves a game level by level")
    ap.add_argument("--winnable", help="bench/winnable-level (default: beside TOOL)")
    ap.add_argument("--parts", default="shipped,dense,winnable,pairs")
    ap.add_argument("--sizes", default="10,20,30,40,50,60")
    ap.add_argument("--pairs", type=int, default=5)
    ap.add_argument("--time-limit", type=float, default=20.0)
    ap.add_argument("--winnable-sizes", default="60,100,150,200,255")
    ap.add_argument("--seeds", type=int, default=3)
    ap.add_argument("--winnable-time-limit", type=float, default=10.0)
    ap.add_argument("--runs", type=int, default=5)
    a = ap.parse_args()
    a.winnable = a.winnable or os.path.join(os.path.dirname(a.tool), "bench", "winnable-level")
    tools = [("after", a.tool)]
    if a.before:
        tools.insert(0, ("before", a.before))
    print(f"Started with {load()}\n", flush=True)
    with tempfile.TemporaryDirectory(prefix="orbit-game-bench-") as d:
        for part in a.parts.split(","):
            {"pairs": pairs, "winnable": winnable, "shipped": shipped, "dense": dense}[part](a, tools, d)
    replays = "every plan replayed and won in the frame claimed" if not FAILURES else ""
    print(f"Failures: {len(FAILURES)}{'; ' + replays if replays else ''}", flush=True)
    for f in FAILURES:
        print(f"  {f}", flush=True)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
