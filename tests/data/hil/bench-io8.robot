# The ideal direct-wired robot that never settles on the grid, as a real one: for robot-check,
# whose spins read where one wheel alone swings the robot.
name = bench-io8
base = ideal-io8
settle = none
