# The direct-wired robot (IO version 8) whose owner raised the control rate to 200 Hz and
# DR_LIMIT to 4, with the spread and noise of a real one (at 10 Hz single turns scatter by
# several degrees). docs/robot-profiles.md describes the format and how the program's
# fixed numbers constrain each figure; tests/world/calibration_test.cpp shows they land.

name = realistic-io8
io = 8
settle = none                       # the full physics: nothing settles

# The maze built for this robot.
# Measured (calibration test): the pose is integrated in double precision, so a 330 mm
# drive travels 346.9 mm on average (330, the rest of the loop's cycle of three readings
# and the coast) whatever the odometry heading; the realistic runs of docs/performance.md
# measured 346.6 mm over their odometry-ended moves.
maze.cell_pitch_mm = 347
maze.wall_thickness_mm = 12         # contest walls

# The chassis of every shipped robot.
body.wheel_base_mm = 90             # the program's default wheel_dist, on the DRIVE line too
body.front_mm = 100                 # chosen: clears the walls by more than 40 mm spinning in a cell's centre
body.back_mm = 70                   # chosen
body.half_width_mm = 84             # chosen
body.step_s = 0.001                 # the simulator's integration step, not a robot figure

# Measured (calibration test): with it the turns land within 1 degree each.
encoder.pulses_per_mm = 4.89

# At 200 Hz the counts the turn loop polls are at most 5 ms old: the loop sees nearly every
# count, so the coast alone must hide the 80 counts a turn never sees, which a 0.25 s lag (a
# heavier robot) does at much the same speed as the 10 Hz robot's.
motor.right.gain_mm_s_per_pct = 9.2 # derived with the lag, above
motor.right.dead_band_pct = 5       # assumed: no drive at or below 5 % (the program never drives that low while moving)
motor.right.lag_s = 0.25            # derived, above
motor.right.coast_friction_mm_s2 = 100  # assumed: a coasting wheel stops within a fraction of a second
# The left motor is the weaker one: duty 16 must match the right motor's 15, so its gain is
# (15 - 5) / (16 - 5) of the right one's.
motor.left.gain_mm_s_per_pct = 8.363636363636363  # derived: 9.2 x 10 / 11
motor.left.dead_band_pct = 5
motor.left.lag_s = 0.25
motor.left.coast_friction_mm_s2 = 100

# Centred in a cell a wall face is (347 - 12) / 2 = 167.5 mm away. After the front reading
# of 97 the robot runs on 25 mm (the rest of the loop's cycle and the coast, measured).
sensor.front.forward_mm = 95.5      # derived: 167.5 - (97 - 25)
sensor.front.left_mm = 0
sensor.front.angle_deg = 0
# Centred, the right sensor must read 87 (DIST_wall_RL), the left one 103 (its 16 mm offset).
sensor.left.forward_mm = 30         # chosen: a little ahead of the axle
sensor.left.left_mm = 64.5          # derived: 167.5 - (87 + 16)
sensor.left.angle_deg = 90
sensor.right.forward_mm = 30
sensor.right.left_mm = -80.5        # derived: -(167.5 - 87)
sensor.right.angle_deg = -90
sensor.back.forward_mm = -64        # chosen: inside the body's 70 mm behind the axle
sensor.back.left_mm = 0
sensor.back.angle_deg = 180

# The description file the simulated robot's program reads, the repository's own
# (descriptions/): ENCODER 4890 (encoder.pulses_per_mm x 1000), DRIVE 90 (body.wheel_base_mm),
# and the drive controller at F_CONTROL 200 and DR_LIMIT 4, which the figures above were
# found with. Measured (docs/performance.md, levers tried): 200 Hz with DR_LIMIT 4, the
# freshest pose, gave the most whole jobs. At 200 Hz a control period's dozen transfers
# take 3-4 ms of each 5 ms on the bus; the readings still get their turn.
description.file = direct-wired-200hz.txt

# One round of the busy wait, about 6 cycles at 1.5 GHz on the Pi 4's Cortex-A72 (see
# ideal-io8): OSWait(800) is 128 ms.
processor.busy_round_ns = 4

# The spread of one robot about its figures, drawn once per run from --seed, and its noise.
# Assumed, as small robots built from one kit differ; docs/performance.md measures what each
# does to the success rate.
noise.motor_gain_sd = 0.02          # relative, per motor: two motors of one model
noise.dead_band_sd_pct = 0.5        # duty percent, per motor
noise.lag_sd = 0.1                  # relative, per motor
noise.wheel_scale_sd = 0.003        # relative ground travel per rim travel, per wheel (tyre wear)
noise.slip_sd = 0.01                # relative, per wheel: a slowly wandering slip (floor, tyre)
noise.slip_correlation_s = 0.5      # how slowly the slip wanders
noise.range_sd_mm = 3               # a few mm at maze distances, as time-of-flight sensors read
noise.range_timeout_rate = 0        # no sensor fails unless a fault asks (maze-sim --fault)
