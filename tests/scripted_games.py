"""The scripted games every build must play to the same frames (tests/fixtures/
scripted_games.json), their level files and plans made by the Linux build's orbit-level: the
Wine suite and the pad suite read them."""

import json
import os
import re
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
NATIVE = os.path.abspath(os.environ.get("ORBIT_NATIVE_BUILD", os.path.join(HERE, "../build")))
QUIET = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def plan_text(runs):
    """A key plan file: one run a line, "A 12", "S 5" or "- 30"."""
    return "".join(f"{key} {frames}\n" for key, frames in runs)


def plan_runs(path):
    """A plan file's runs: (key, frames)."""
    with open(path) as f:
        return [(k, int(n)) for k, n in (line.split() for line in f
                                         if line.strip() and not line.startswith("#"))]


def scripted_games(folder, names=None):
    """The scripted games (those named in `names`, or all) as {name: (level 1 file, level 2
    file, plan file)}, their files made in `folder` by the Linux build's orbit-level."""
    tool = os.path.join(NATIVE, "orbit-level")
    with open(os.path.join(HERE, "fixtures", "scripted_games.json")) as f:
        games = json.load(f)["games"]
    out = {}
    for game in games:
        if names is not None and game["name"] not in names:
            continue
        key = re.sub(r"\W+", "-", game["name"])
        files = []
        for n, wanted in enumerate(game["levels"], 1):
            path = os.path.join(folder, f"{key}-{n}")
            if "shipped" in wanted:
                with open(os.path.join(NATIVE, str(wanted["shipped"])), "rb") as f:
                    data = f.read()
                with open(path, "wb") as f:
                    f.write(data[:len(data) - wanted.get("short_by", 0)])
            else:
                with open(path + ".txt", "w") as f:
                    f.write(wanted["text"])
                subprocess.run([tool, "pack", path + ".txt", path], check=True, **QUIET)
            files.append(path)
        plan = os.path.join(folder, key + ".plan")
        # The solver plays as many levels as the runs ask for: one plan, or plan.1 and plan.2.
        solved = max((r["solved"] for r in game["runs"] if isinstance(r, dict)), default=0)
        if solved:
            subprocess.run([tool, "solve", *files[:solved], "--plan-out", plan], check=True,
                           **QUIET)
        runs = []
        for r in game["runs"]:
            if isinstance(r, dict):
                runs += plan_runs(plan if solved == 1 else f"{plan}.{r['solved']}")
            else:
                runs.append(tuple(r))
        with open(plan, "w") as f:
            f.write(plan_text(runs))
        out[game["name"]] = (files[0], files[1], plan)
    if names is not None and set(names) - set(out):
        raise KeyError(f"no scripted games {sorted(set(names) - set(out))}")
    return out
