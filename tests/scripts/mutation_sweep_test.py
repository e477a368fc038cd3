"""scripts/mutation-sweep on a toy file: its blocks are read, each change is made and judged
by a test command instead of a build, the file is put back byte for byte after every change
and after a Ctrl-C, and the summary counts what it should.

    python3 mutation_sweep_test.py SOURCE_DIR WORK_DIR
"""

import os
import shutil
import subprocess
import sys

source, work = sys.argv[1], sys.argv[2]
sweep = os.path.join(source, "scripts", "mutation-sweep")
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)


# No final newline and a carriage return: the restore must keep every byte.
toy = os.path.join(work, "toy.txt")
original = b"alpha = 1;\r\nbeta = 2;\nbeta_twice = beta;\ngamma = 3;"
with open(toy, "wb") as f:
    f.write(original)

blocks = """# the toy's changes
file: toy.txt
find: alpha = 1;
replace: alpha = 7;
tests: Toy

file: toy.txt
find: gamma = 3;
replace: gamma = 4;
tests: Toy
survives: the toy's test never looks at gamma

file: toy.txt
find: gamma = 3;
replace: gamma = 5;
tests: Toy

file: toy.txt
find: alpha = 1;
replace: alpha = 8;
tests: Toy
survives: marked so, but the test sees alpha

file: toy.txt
find: beta
replace: delta
tests: Toy

file: toy.txt
replace: nothing to find
tests: Toy
"""
mutations = os.path.join(work, "toy-mutations.txt")
with open(mutations, "w") as f:
    f.write(blocks)

# The toy's "test": it fails (the change is caught) when alpha is no longer 1.
test = f"grep -q 'alpha = 1;' {toy} || {{ echo 'ToyTest.SeesAlpha'; exit 1; }}"
common = [sys.executable, sweep, "--source", work, "--build", os.path.join(work, "build")]
done = subprocess.run(common + ["--test-command", test, mutations], capture_output=True,
                      text=True, timeout=60)
out = done.stdout
lines = out.splitlines()


def line_for(change):
    return next((l for l in lines if change in l), "")


expect(done.returncode == 1, f"exit status {done.returncode}, expected 1:\n{out}{done.stderr}")
expect(line_for("`alpha = 1;` -> `alpha = 7;`").lstrip().startswith("caught")
       and "ToyTest.SeesAlpha" in line_for("`alpha = 7;`"), f"a caught change:\n{out}")
expect(line_for("`gamma = 4;`").lstrip().startswith("survives"), f"a known survivor:\n{out}")
expect(line_for("`gamma = 5;`").lstrip().startswith("SURVIVED"), f"a survivor:\n{out}")
expect(line_for("`alpha = 8;`").lstrip().startswith("STALE"), f"a stale survives:\n{out}")
expect("find matches 3 times" in out, f"a find that matches more than once:\n{out}")
expect("block without find" in out, f"a block without find:\n{out}")
expect("4 changes: 1 caught, 1 survived, 1 known to survive, 1 stale, 0 not building; "
       "2 blocks skipped" in out, f"the summary:\n{out}")
with open(toy, "rb") as f:
    expect(f.read() == original, "the toy file was not restored byte for byte")

# --check only reads: the file keeps even its time stamp.
before = os.stat(toy).st_mtime_ns
done = subprocess.run(common + ["--check", mutations], capture_output=True, text=True,
                      timeout=60)
expect(done.returncode == 1, f"--check: exit status {done.returncode}, expected 1")
expect(os.stat(toy).st_mtime_ns == before, "--check touched the file")

# Ctrl-C in the middle of a change: the change is taken back on the way out.
interrupt = os.path.join(work, "interrupt-mutations.txt")
with open(interrupt, "w") as f:
    f.write("file: toy.txt\nfind: alpha = 1;\nreplace: alpha = 9;\ntests: Toy\n")
done = subprocess.run(common + ["--test-command", "kill -INT $PPID; sleep 5", interrupt],
                      capture_output=True, text=True, timeout=60)
expect(done.returncode == 130, f"interrupted: exit status {done.returncode}\n{done.stderr}")
with open(toy, "rb") as f:
    expect(f.read() == original, "the toy file was not restored after Ctrl-C")
expect(not os.path.exists(os.path.join(work, "build", "mutation-sweep.pending")),
       "the pending restore was left behind")

for failure in failures:
    print("FAILED:", failure)
if not failures:
    print("mutation-sweep parses, judges and restores as expected")
sys.exit(1 if failures else 0)
