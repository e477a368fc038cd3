#!/usr/bin/env bash
# scripts/run's defaults give way to what the user chooses.
set -uo pipefail
source "$1/scripts/run_defaults.sh"
failures=0
check() {
  local expected=$1
  shift
  local got
  got=$(run_defaults "$@" | tr '\n' ' ')
  if [[ $got != "$expected" ]]; then
    echo "run_defaults $*: got '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}
all='--goal 3,3 --svg out/run.svg --summary out/run.json '
files='--svg out/run.svg --summary out/run.json '
check "$all"
check "$all" --io 7 --robot realistic
check "$files" --goal 5,5
check "$files" --goal=5,5
check "$files" --target 2,1
check "$files" --no-goal
check "$files" --maze ../shared/mazes/japan2015-ef.txt
check "$files" --generate 8x8
check '--goal 3,3 --summary out/run.json ' --svg mine.svg
check '--goal 3,3 --svg out/run.svg ' --summary=mine.json
# A word that only begins like an option is not that option.
check "$all" --goalkeeper
[[ $failures -eq 0 ]] && echo "all defaults as expected"
exit $failures
