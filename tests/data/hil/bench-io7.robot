# The ideal IO-board robot that never settles on the grid, as a real one: for robot-check,
# whose spins read where one wheel alone swings the robot.
name = bench-io7
base = ideal-io7
settle = none
