# The IO-board robot (IO version 7: the board on a serial line drives the motors and reads
# the encoders and distance sensors), as an ideal robot. docs/robot-profiles.md describes
# the format and how the program's fixed numbers constrain each figure;
# tests/world/calibration_test.cpp shows they land.

name = ideal-io7
io = 7
# The full devices and physics while the robot moves, exact sensors, and a body that settles
# on the cell grid whenever it rests.
settle = grid

# The maze built for this robot.
# Measured (calibration test): odometry is read at the default 10 Hz; a 330 mm drive
# travels 351.2 mm on average.
maze.cell_pitch_mm = 351
maze.wall_thickness_mm = 12         # contest walls

# The chassis of every shipped robot.
body.wheel_base_mm = 90             # the program's default wheel_dist, on the DRIVE line too
body.front_mm = 100                 # chosen: clears the walls by more than 40 mm spinning in a cell's centre
body.back_mm = 70                   # chosen
body.half_width_mm = 84             # chosen
body.step_s = 0.001                 # the simulator's integration step, not a robot figure

# Derived as on the direct-wired robot (ideal-io8): the motors' gains keep the rims' split of
# the quarter turn, 69.0 mm on the right rim for 330 pulses.
encoder.pulses_per_mm = 4.78

# The board answers every poll of the turn loop (3 ms a pass) with fresh counts, so the
# coast alone must hide the 80 counts a turn never sees (16.7 mm of the right rim). It must
# also end inside the OSWait(2000) of 320 ms after the turn, or the robot is still turning
# when the next drive starts (a 0.25 s lag coasts 0.47 s).
# So a 0.1 s lag with firmer braking from a faster spin: 230 mm/s on the right rim at duty
# 18 coasts 16.6 mm in 0.21 s; straight ahead the robot runs 177 mm/s and coasts 12 mm in
# 0.19 s.
motor.right.gain_mm_s_per_pct = 17.7  # derived, above
motor.right.dead_band_pct = 5       # assumed: no drive at or below 5 % (the program never drives that low while moving)
motor.right.lag_s = 0.1             # assumed: the usual lag of a small robot
motor.right.coast_friction_mm_s2 = 300  # derived, above: the firmer braking
# The left motor is the weaker one: duty 16 must match the right motor's 15, so its gain is
# (15 - 5) / (16 - 5) of the right one's.
motor.left.gain_mm_s_per_pct = 16.09090909090909  # derived: 17.7 x 10 / 11
motor.left.dead_band_pct = 5
motor.left.lag_s = 0.1
motor.left.coast_friction_mm_s2 = 300

# Centred in a cell a wall face is (351 - 12) / 2 = 169.5 mm away. A reading takes 2 ms, so
# after the front reading of 97 the robot runs on only about 7 mm (measured: 6.6); the dead
# end then stops it 5 mm short of the centre on average.
sensor.front.forward_mm = 79.1      # derived: 169.5 - (97 - 6.6)
sensor.front.left_mm = 0
sensor.front.angle_deg = 0
# Centred, the right sensor must read 87 (DIST_wall_RL), the left one 103 (its 16 mm offset).
sensor.left.forward_mm = 30         # chosen: a little ahead of the axle
sensor.left.left_mm = 66.5          # derived: 169.5 - (87 + 16)
sensor.left.angle_deg = 90
sensor.right.forward_mm = 30
sensor.right.left_mm = -82.5        # derived: -(169.5 - 87)
sensor.right.angle_deg = -90
sensor.back.forward_mm = -64        # chosen: inside the body's 70 mm behind the axle
sensor.back.left_mm = 0
sensor.back.angle_deg = 180

# The description file the simulated robot's program reads, the repository's own
# (descriptions/): ENCODER 4780 (encoder.pulses_per_mm x 1000), DRIVE 90 (body.wheel_base_mm),
# and the drive controller at the program's default F_CONTROL 10 and DR_LIMIT 20, which the
# figures above were found with.
description.file = io-board.txt

# One round of the busy wait, about 6 cycles at 1.5 GHz on the Pi 4's Cortex-A72 (see
# ideal-io8): OSWait(800) is 128 ms, OSWait(2000) 320 ms.
processor.busy_round_ns = 4

# No spread and no noise: the nominal robot.
noise.motor_gain_sd = 0
noise.dead_band_sd_pct = 0
noise.lag_sd = 0
noise.wheel_scale_sd = 0
noise.slip_sd = 0
noise.slip_correlation_s = 0.5      # unused without slip
noise.range_sd_mm = 0
noise.range_timeout_rate = 0        # the IO board's readings do not time out
