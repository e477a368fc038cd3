#!/usr/bin/env bash
# Runs the robot program with an empty kit directory and no I2C bus or IO board: it picks
# the IO board, reports the missing description file and port with its own messages, and
# its first turn gives up within its bound (exit status 2) instead of hanging; repeated
# messages are counted, not printed; then it says in a few lines what is missing.
set -u
program=$1
kit=$(mktemp -d)
trap 'rm -rf "$kit"' EXIT
mkdir -p "$kit/bin"

# Every failed device call repeats its message: the repeats are counted, not printed.
ROBOT_KIT_DIR=$kit timeout 90 "$program" </dev/null >"$kit/out" 2>"$kit/err"
status=$?
echo "exit status $status"
grep -m1 -F "error opening port /dev/ttyACM0" "$kit/err" || { echo "no port message"; exit 1; }
grep -m1 -F "No HDT file present at $kit/bin/hdt.txt" "$kit/err" || { echo "no HDT message"; exit 1; }
grep -m1 -E "^turn .* stalled" "$kit/err" || { echo "no stalled-turn message"; exit 1; }
[ "$status" -eq 2 ] || { echo "expected exit status 2"; exit 1; }
grep -m1 -E "^dropped [0-9]+ repeats of: error opening port /dev/ttyACM0$" "$kit/err" ||
  { echo "no count of dropped repeats"; exit 1; }
# About two lines a second of a 10 s turn bound, not thousands.
lines=$(wc -l <"$kit/err")
[ "$lines" -lt 200 ] || { echo "standard error has $lines lines"; exit 1; }
# Last of all, after the give-up's own line, a short account of what is missing.
tail -n 5 "$kit/err" >"$kit/account"
cat "$kit/account"
grep -qx "Missing:" "$kit/account" || { echo "no account of what is missing at the end"; exit 1; }
for part in "the I2C bus (" "the IO board: /dev/ttyACM0: " "the description file $kit/bin/hdt.txt"; do
  grep -qF "  $part" "$kit/account" || { echo "the account does not name: $part"; exit 1; }
done
