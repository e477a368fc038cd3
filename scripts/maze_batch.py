"""Batch runs of maze-sim, for scripts/batch and scripts/success-rate: every maze and seed
of one or more settings run in parallel, a progress line on standard error, each run's files
kept in a folder of its own, a table and a CSV file of the results, settings side by side,
and for each run that went wrong the command that runs it again."""

import csv
import gzip
import json
import math
import os
import shlex
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass, field

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


@dataclass
class Setting:
    label: str
    args: list = field(default_factory=list)


@dataclass
class Maze:
    path: str
    name: str
    size: str  # "16x16"
    goal: str  # "X,Y"
    named: bool  # the maze names its goal (else the farthest cell is taken)


@dataclass
class Job:
    maze: Maze
    seed: int
    setting: Setting
    folder: str
    command: list
    goal: str = ""  # "X,Y", or what the run's own options chose


def parse_seeds(text):
    """'8' is seeds 1 to 8; '3-5,9' is 3, 4, 5 and 9."""
    if text.isdigit():
        return list(range(1, int(text) + 1))
    seeds = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        if not lo.isdigit() or (hi and not hi.isdigit()):
            raise ValueError(f"seeds '{text}': give a count, or numbers and ranges like 1-4,7")
        seeds += list(range(int(lo), int(hi or lo) + 1))
    return seeds


def parse_setting(text):
    """'LABEL=maze-sim options' (the options split as a shell would)."""
    label, eq, args = text.partition("=")
    if not eq or not label or label in (".", "..") or any(c in label for c in "/ "):
        raise ValueError(f"setting '{text}': give LABEL=OPTIONS, e.g. corrected=--drive corrected")
    return Setting(label, shlex.split(args))


def maze_paths(paths):
    """Every maze file of the folders and the files named; notes and hidden files left out."""
    out = []
    for p in paths:
        if os.path.isdir(p):
            for name in sorted(os.listdir(p)):
                full = os.path.join(p, name)
                if os.path.isfile(full) and not name.startswith(".") and not name.endswith(".md"):
                    out.append(os.path.abspath(full))
        elif os.path.isfile(p):
            out.append(os.path.abspath(p))
        else:
            raise ValueError(f"{p}: no such file or folder")
    return out


def describe(build, path, start=None):
    """The maze's size and goal as maze-goal takes it (from the start cell "X,Y" given, else
    0,0), or None for a file with no maze or a start off it."""
    command = [os.path.join(build, "sim", "maze-goal"), "--describe", path]
    if start:
        command[2:2] = ["--start", start]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        return None
    size, goal, how = done.stdout.split()
    stem = os.path.basename(path)
    return Maze(path, stem, size, goal, how == "named")


def option_value(args, name):
    """The value the maze-sim options `args` give `name` ("--goal 3,3" or "--goal=3,3"; the
    last one counts), or None."""
    value = None
    for i, a in enumerate(args):
        if a == name and i + 1 < len(args):
            value = args[i + 1]
        elif a.startswith(name + "="):
            value = a[len(name) + 1:]
    return value


GOAL_OPTIONS = ("--goal", "--target", "--no-goal")


def chosen_goal(args):
    """What the options choose instead of the maze's own goal, as the table shows it, or None
    when they leave it to the maze."""
    if not any(a == o or a.startswith(o + "=") for a in args for o in GOAL_OPTIONS):
        return None
    if option_value(args, "--goal"):
        return option_value(args, "--goal")
    if option_value(args, "--target"):
        return "typed " + option_value(args, "--target")
    return "none"


def jobs_for(build, mazes, seeds, settings, common, out_dir, trace):
    """Every run of every setting, maze and seed. The maze's own goal is the one the true
    route from the run's start reaches first; a goal or target in the options wins."""
    jobs = []
    sim = os.path.join(build, "sim", "maze-sim")
    for setting in settings:
        options = [*common, *setting.args]
        chosen = chosen_goal(options)
        start = option_value(options, "--start")
        for m in mazes:
            goal = chosen
            if goal is None:
                from_start = describe(build, m.path, start) if start else m
                # A start off the maze: maze-sim itself says so in the run.
                goal = from_start.goal if from_start else m.goal
            goal_args = [] if chosen is not None else ["--goal", goal]
            for seed in seeds:
                stem = os.path.splitext(m.name)[0]
                folder = os.path.join(out_dir, setting.label, f"{stem}-seed{seed}")
                command = [sim, "--maze", m.path, *goal_args, "--seed", str(seed), *options]
                jobs.append(Job(m, seed, setting, folder, command, goal))
    return jobs


class Progress:
    """'batch: 12 of 40 runs done, about 1:05 left' on standard error: rewritten in place on a
    terminal, otherwise a line at most every ten seconds and one at the end."""

    def __init__(self, total, name):
        self.total, self.name, self.done = total, name, 0
        self.started = time.monotonic()
        self.last_said = 0.0
        self.lock = threading.Lock()
        self.tty = sys.stderr.isatty()

    def step(self):
        with self.lock:
            self.done += 1
            now = time.monotonic()
            finished = self.done == self.total
            if not (self.tty or finished or now - self.last_said >= 10):
                return
            self.last_said = now
            left = (now - self.started) / self.done * (self.total - self.done)
            line = (f"{self.name}: {self.done} of {self.total} runs done, "
                    f"about {int(left // 60)}:{int(left % 60):02d} left")
            if self.tty:
                sys.stderr.write("\r" + line + ("\n" if finished else ""))
            else:
                sys.stderr.write(line + "\n")
            sys.stderr.flush()


def run_job(job, build, trace):
    os.makedirs(job.folder, exist_ok=True)
    files = {k: os.path.join(job.folder, v) for k, v in
             [("summary", "summary.json"), ("out", "out.txt"), ("err", "err.txt"),
              ("trace", "trace.csv.gz")]}
    command = job.command + ["--summary", files["summary"]]
    if trace:
        command += ["--trace", files["trace"], "--trace-every", "50"]
    with open(files["out"], "wb") as out, open(files["err"], "wb") as err:
        subprocess.run(command, stdout=out, stderr=err, stdin=subprocess.DEVNULL)
    # The program's wall drawing against the true maze, read with maze-sim's own options.
    check = subprocess.run([os.path.join(build, "sim", "report-check"), files["out"],
                            *job.command[1:]], capture_output=True, text=True)
    verdict = (check.stdout or check.stderr).strip() or "no: not checked"
    with open(os.path.join(job.folder, "walls.txt"), "w") as f:
        f.write(verdict + "\n")
    return judge(job, files, verdict)


def judge(job, files, walls):
    r = {"setting": job.setting.label, "maze": job.maze.name, "seed": job.seed,
         "goal": job.goal, "folder": job.folder,
         "command": " ".join(shlex.quote(a) for a in job.command)}
    try:
        with open(files["summary"]) as f:
            s = json.load(f)
    except (OSError, ValueError):
        r.update(correct=False, why="no summary", exit_status=None)
        return r
    phases = {p["name"]: p["to_s"] - p["from_s"] for p in s.get("phases", [])}
    route_s = phases.get("route")
    r.update(exit_status=s["exit_status"], cells_reachable=s["cells_reachable"],
             cells_visited=s["cells_visited"], moves=s["moves"], route_moves=s.get("route_moves"),
             sim_s=round(s["sim_seconds"], 3), wall_s=round(s["wall_seconds"], 3),
             collisions=s["collisions"],
             explore_s=round(phases.get("explore-1", 0) + phases.get("explore-2", 0), 3),
             route_s=None if route_s is None else round(route_s, 3),
             target_reached="yes" if s["target_reached"] else "no",
             walls="yes" if walls == "yes" else walls.removeprefix("no: "),
             first_collision=(f"{s['collisions_at'][0]['t_s']:.1f} s in "
                              f"{s['collisions_at'][0]['cell'][0]},"
                              f"{s['collisions_at'][0]['cell'][1]}")
             if s.get("collisions_at") else "")
    why = []
    if s["exit_status"] != 0:
        why.append(f"exit status {s['exit_status']}")
    if s["cells_visited"] != s["cells_reachable"]:
        why.append(f"visited {s['cells_visited']} of {s['cells_reachable']}")
    if r["target_reached"] != "yes":
        why.append("goal not reached")
    if s["collisions"] != 0:
        why.append(f"collided ({r['first_collision']})")
    if walls != "yes":
        why.append("walls " + r["walls"])
    r["correct"] = not why
    r["why"] = "; ".join(why)
    return r


def run_all(jobs, build, workers, trace, name):
    progress = Progress(len(jobs), name)

    def one(job):
        result = run_job(job, build, trace)
        progress.step()
        return result

    with ThreadPoolExecutor(max_workers=max(1, workers)) as pool:
        return list(pool.map(one, jobs))


CSV_FIELDS = ["setting", "maze", "seed", "goal", "correct", "exit_status", "cells_reachable",
              "cells_visited", "moves", "route_moves", "sim_s", "explore_s", "route_s", "wall_s",
              "collisions", "first_collision", "target_reached", "walls", "why", "folder",
              "command"]


def write_csv(results, path, extra_fields=()):
    fields = CSV_FIELDS + [f for f in extra_fields if f not in CSV_FIELDS]
    with open(path, "w", newline="") as f:
        w = csv.DictWriter(f, fieldnames=fields, extrasaction="ignore")
        w.writeheader()
        for r in results:
            row = {k: ("" if r.get(k) is None else r.get(k)) for k in fields}
            row["correct"] = "yes" if r["correct"] else "no"
            w.writerow(row)


def number(v, digits=1, empty="-"):
    if v is None or (isinstance(v, float) and math.isnan(v)):
        return empty
    return f"{v:.{digits}f}" if isinstance(v, float) else str(v)


def mean(values):
    values = [v for v in values if v is not None]
    return sum(values) / len(values) if values else None


def print_table(results, settings, out=sys.stdout):
    """One line per run; with several settings, their runs of a maze and seed side by side."""
    if len(settings) == 1:
        print(f"{'maze':<28} {'seed':>4} {'goal':>6} {'cells':>6} {'moves':>6} {'route':>6} "
              f"{'sim_s':>8} {'explore_s':>9} {'route_s':>8} {'wall_s':>7} {'coll':>5} "
              f"{'correct':>7}  why", file=out)
        for r in results:
            print(f"{r['maze']:<28} {r['seed']:>4} {r['goal']:>6} "
                  f"{number(r.get('cells_reachable')):>6} {number(r.get('moves')):>6} "
                  f"{number(r.get('route_moves')):>6} {number(r.get('sim_s')):>8} "
                  f"{number(r.get('explore_s')):>9} {number(r.get('route_s')):>8} "
                  f"{number(r.get('wall_s'), 2):>7} {number(r.get('collisions')):>5} "
                  f"{'yes' if r['correct'] else 'no':>7}  {r.get('why', '')}", file=out)
    else:
        head = f"{'maze':<28} {'seed':>4} {'goal':>6}"
        for s in settings:
            head += f" | {s.label[:14]:<14} {'sim_s':>8} {'cells':>7} {'coll':>4}"
        print(head, file=out)
        by_key = {}
        for r in results:
            by_key.setdefault((r["maze"], r["seed"], r["goal"]), {})[r["setting"]] = r
        for (maze, seed, goal), runs in by_key.items():
            line = f"{maze:<28} {seed:>4} {goal:>6}"
            for s in settings:
                r = runs.get(s.label, {})
                cells = (f"{r['cells_visited']}/{r['cells_reachable']}"
                         if r.get("cells_visited") is not None else "-")
                line += (f" | {('correct' if r.get('correct') else 'wrong'):<14} "
                         f"{number(r.get('sim_s')):>8} {cells:>7} {number(r.get('collisions')):>4}")
            print(line, file=out)
    print(file=out)
    print(f"{'setting':<16} {'correct':>9} {'mean sim_s, correct runs':>25} {'mean cells visited':>19}",
          file=out)
    for s in settings:
        rs = [r for r in results if r["setting"] == s.label]
        good = [r for r in rs if r["correct"]]
        print(f"{s.label:<16} {len(good):>4}/{len(rs):<4} "
              f"{number(mean([r.get('sim_s') for r in good]), 0):>25} "
              f"{number(mean([r.get('cells_visited') for r in rs]), 0):>19}", file=out)


def print_failures(results, out=sys.stdout, cause=None):
    """Each run that went wrong: why, and the command that runs it again."""
    failed = [r for r in results if not r["correct"]]
    if not failed:
        return
    print(file=out)
    print(f"{len(failed)} run(s) went wrong; each runs again with the command under it:", file=out)
    for r in failed:
        extra = f"; {cause(r)}" if cause else ""
        print(f"  {r['setting']} {r['maze']} seed {r['seed']}: {r['why']}{extra}", file=out)
        print(f"    {r['command']}", file=out)


def default_out(name):
    return os.path.join(ROOT, "out", f"{name}-{time.strftime('%Y%m%d-%H%M%S')}")


def trace_rows(path):
    """The rows of a run's trace (plain or compressed), or none."""
    opener = gzip.open if path.endswith(".gz") else open
    rows = []
    try:
        with opener(path, "rt", newline="") as f:
            for row in csv.DictReader(f):
                rows.append(row)
    except (OSError, EOFError, csv.Error):
        pass  # a trace cut short: what was read stands
    return rows
