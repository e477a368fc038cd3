# Sourced by scripts/run: run_defaults ARGS... prints, one per line, the maze-sim arguments
# scripts/run adds in front of the user's. What the user chooses wins: without --goal,
# --target, --no-goal, --maze or --generate the robot drives to the built-in maze's cell
# (3, 3); a --svg or --summary of the user's own replaces the default file.

run_given() {
  local name=$1 arg
  shift
  for arg in "$@"; do
    [[ $arg == "$name" || $arg == "$name="* ]] && return 0
  done
  return 1
}

run_defaults() {
  if ! run_given --goal "$@" && ! run_given --target "$@" && ! run_given --no-goal "$@" &&
     ! run_given --maze "$@" && ! run_given --generate "$@"; then
    printf '%s\n' --goal 3,3
  fi
  run_given --svg "$@" || printf '%s\n' --svg out/run.svg
  run_given --summary "$@" || printf '%s\n' --summary out/run.json
}
