#!/usr/bin/env python3
"""scripts/batch and scripts/success-rate on the small fixture mazes: runs in parallel with a
progress line, each run's files kept, a table and a CSV with one row per run, settings side
by side, and for each run that went wrong a command that gives the same ending again.

    batch_test.py SOURCE_DIR BUILD_DIR WORK_DIR
"""
import csv
import os
import shlex
import shutil
import subprocess
import sys

source, build, work = sys.argv[1:4]
fixtures = os.path.join(source, "tests", "data", "e2e")
failures = []


def expect(ok, what):
    if not ok:
        failures.append(what)


def script(name, *args):
    return subprocess.run([os.path.join(source, "scripts", name), "--build", build, *args],
                          capture_output=True, text=True)


def rows(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)

# Every maze file of a folder (the .num one among them) and two seeds, three at a time.
out = os.path.join(work, "folder")
done = script("batch", "--jobs", "3", "--seeds", "1,2", "--out", out, fixtures)
expect(done.returncode == 0, f"batch over the fixtures ended {done.returncode}: {done.stderr}")
mazes = sorted(f for f in os.listdir(fixtures) if not f.startswith("."))
table = rows(os.path.join(out, "batch.csv"))
expect(len(table) == 2 * len(mazes), f"{len(table)} CSV rows for {len(mazes)} mazes and 2 seeds")
expect({r["maze"] for r in table} == set(mazes), f"mazes in the CSV: {sorted({r['maze'] for r in table})}")
expect(all(r["correct"] == "yes" for r in table),
       "the ideal robot went wrong: " + "; ".join(r["maze"] + " " + r["why"] for r in table
                                                   if r["correct"] != "yes"))
for r in table:
    expect(os.path.isfile(os.path.join(r["folder"], "summary.json")), f"no summary in {r['folder']}")
    expect(r["maze"] in done.stdout, f"{r['maze']} not in the table")
expect(f"batch: {len(table)} of {len(table)} runs done" in done.stderr,
       f"no final progress line: {done.stderr!r}")
expect("None" not in done.stdout and "nan" not in done.stdout, "None or nan in the table")

# Two settings side by side; the one that cannot finish in time goes wrong, and its command
# gives the same ending again.
out = os.path.join(work, "settings")
hook = os.path.join(fixtures, "hook-3x3.txt")
done = script("batch", "--out", out, "--setting", "full=--io 8", "--setting",
              "short=--max-sim-seconds 20", hook, os.path.join(fixtures, "open-2x2.txt"))
table = rows(os.path.join(out, "batch.csv"))
by = {(r["setting"], r["maze"]): r for r in table}
expect(len(table) == 4, f"{len(table)} runs for two settings of two mazes")
header = done.stdout.splitlines()[0] if done.stdout else ""
expect("full" in header and "short" in header, f"settings not side by side: {header!r}")
expect(by[("full", "hook-3x3.txt")]["correct"] == "yes", "the full setting went wrong")
short = by[("short", "hook-3x3.txt")]
expect(short["correct"] == "no" and short["exit_status"] == "75", f"the short setting: {short}")
lines = done.stdout.splitlines()
commands = [l.strip() for l in lines if l.strip().startswith(os.path.join(build, "sim", "maze-sim"))]
expect(len(commands) == 2, f"{len(commands)} commands for the two runs that went wrong")
again = subprocess.run(shlex.split(short["command"]), stdin=subprocess.DEVNULL,
                       capture_output=True, text=True)
expect(again.returncode == 75, f"the printed command ended {again.returncode}, not 75")
expect(short["command"] in commands, "the CSV's command is not the one printed")

# The old form: maze-sim options after the folder, with their values.
out = os.path.join(work, "old-form")
done = script("batch", "--out", out, hook, "--io", "7", "--robot", "ideal")
table = rows(os.path.join(out, "batch.csv"))
expect(len(table) == 1 and table[0]["correct"] == "yes" and "--io 7" in table[0]["command"],
       f"options after the folder: {table}")

# The success rate over any folder, a failing setting's causes said, never None or nan.
out = os.path.join(work, "success")
done = script("success-rate", "--mazes", fixtures, "--only", "two-goals-3x3,open-2x2.txt",
              "--seeds", "2", "--robot", "ideal", "--out", out, "--setting", "ideal=",
              "--setting", "short=--max-sim-seconds 15")
expect(done.returncode == 0, f"success-rate ended {done.returncode}: {done.stderr}")
table = rows(os.path.join(out, "success-rate.csv"))
expect(len(table) == 8, f"{len(table)} runs of success-rate")
expect(all(r["correct"] == ("yes" if r["setting"] == "ideal" else "no") for r in table),
       "success-rate's verdicts: " + str([(r["setting"], r["correct"]) for r in table]))
expect(all(r["cause"] for r in table if r["correct"] == "no"), "a failed run without a cause")
expect("None" not in done.stdout and "nan" not in done.stdout, "None or nan in success-rate")
expect(any(l.startswith("all") and "4/4" in l and "0/4" in l for l in done.stdout.splitlines()),
       "no line for all runs with 4/4 and 0/4:\n" + done.stdout)

# A start elsewhere: the maze's own goal is the mark nearest that start; a goal or a typed
# target in the options wins over it, and the run is not given a second goal.
out = os.path.join(work, "start-and-goal")
two_goals = os.path.join(fixtures, "two-goals-3x3.txt")
own = script("batch", "--out", out + "-own", two_goals).stdout
far = script("batch", "--out", out + "-far", two_goals, "--start", "2,2", "--heading", "S")
given = script("success-rate", "--mazes", fixtures, "--only", "two-goals-3x3", "--seeds", "1",
               "--robot", "ideal", "--out", out + "-given", "--", "--goal", "1,1")
typed = script("batch", "--out", out + "-typed", two_goals, "--target", "1,1")
for name, done, folder in (("start", far, "-far"), ("goal", given, "-given"),
                           ("target", typed, "-typed")):
    csv_name = "success-rate.csv" if name == "goal" else "batch.csv"
    table = rows(os.path.join(out + folder, csv_name))
    expect(len(table) == 1 and table[0]["correct"] == "yes",
           f"with a {name} of the user's own: {done.stderr[-300:]} {table}")
    expect(table and table[0]["command"].count("--goal") <= 1, f"two goals with a {name}")
own_goal = rows(os.path.join(out + "-own", "batch.csv"))[0]["goal"]
far_goal = rows(os.path.join(out + "-far", "batch.csv"))[0]["goal"]
expect(own_goal != far_goal, f"the goal nearest 2,2 is the one nearest 0,0: {own_goal}")
expect(rows(os.path.join(out + "-given", "success-rate.csv"))[0]["goal"] == "1,1",
       "the user's goal is not the table's")
expect(rows(os.path.join(out + "-typed", "batch.csv"))[0]["goal"] == "typed 1,1",
       "the typed target is not the table's")

# A profile file given by its path: its runs go under its name inside the output folder.
profile = os.path.join(work, "profile dir", "my-robot.robot")
os.makedirs(os.path.dirname(profile))
with open(profile, "w") as f:
    f.write("name = my-robot\nbase = ideal-io8\n")
out = os.path.join(work, "profile-file")
done = script("success-rate", "--mazes", fixtures, "--only", "open-2x2", "--seeds", "1",
              "--robot", profile, "--out", out)
table = rows(os.path.join(out, "success-rate.csv")) if done.returncode == 0 else []
expect(len(table) == 1 and table[0]["setting"] == "my-robot" and table[0]["correct"] == "yes",
       f"success-rate with a profile file: {done.stderr[-400:]} {table}")
expect(all(r["folder"].startswith(out + os.sep) for r in table),
       f"a profile file's runs outside the output folder: {[r['folder'] for r in table]}")
expect(os.listdir(os.path.dirname(profile)) == ["my-robot.robot"],
       "success-rate wrote beside the profile file")

for f in failures:
    print(f)
print(f"{len(failures)} problem(s)")
sys.exit(1 if failures else 0)
