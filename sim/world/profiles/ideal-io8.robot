# The direct-wired robot (IO version 8: PCF8574 expanders, counter board, VL53L0X sensors,
# PWM motors) at the program's default 10 Hz control period, as an ideal robot.
# docs/robot-profiles.md describes the format and how the program's fixed numbers constrain
# each figure; tests/world/calibration_test.cpp drives the figures open-loop the way the
# program does and shows that they land.

name = ideal-io8
io = 8
# The full devices and physics while the robot moves, exact sensors, and a body that settles
# on the cell grid whenever it rests: the program's logic faults show, motion scatter does
# not pile up.
settle = grid

# The maze built for this robot.
# Measured (calibration test): a 330 mm drive travels 345.8 mm on average (330 plus half a
# control period, half a loop cycle of three 38 ms readings, and the 6.7 mm coast).
maze.cell_pitch_mm = 346
maze.wall_thickness_mm = 12         # contest walls

# The chassis, shared by every shipped robot.
body.wheel_base_mm = 90             # the program's default wheel_dist, on the DRIVE line too
# A rectangle that clears the walls by more than 40 mm when it spins in a cell's centre.
body.front_mm = 100                 # chosen
body.back_mm = 70                   # chosen
body.half_width_mm = 84             # chosen
body.step_s = 0.001                 # the simulator's integration step, not a robot figure

# Derived: the spin runs the left wheel at duty 20 and the right at 18; with the dead band
# and the gains below the left rim runs 150/143 as fast as the right, so the rims share the
# quarter circle's pi/2 x 90 mm = 141.4 mm as 72.4 + 69.0 mm, and the quarter turn's 330
# right-wheel pulses on 69.0 mm give 4.78 pulses per mm.
encoder.pulses_per_mm = 4.78

# Of the 80 counts a turn never sees, about 23 are the half period by which the loop stops
# late and 4 are cleared away at the direction change; the coast makes the rest. With the
# usual 0.1 s lag of a small robot that takes 9 mm/s per duty percent on the right motor
# (855 mm/s at full duty); the straight run is 90 mm/s. Measured: turns land within 1
# degree on average, a single turn within 8 degrees by where the control period falls.
motor.right.gain_mm_s_per_pct = 9   # derived, above
motor.right.dead_band_pct = 5       # assumed: no drive at or below 5 % (the program never drives that low while moving)
motor.right.lag_s = 0.1             # assumed: the usual lag of a small robot
motor.right.coast_friction_mm_s2 = 100  # assumed: a coasting wheel stops within about 0.2 s from the drive speeds
# The left motor is the weaker one: straight ahead the program drives 16 (left) and 15
# (right), so its gain is (15 - 5) / (16 - 5) of the right one's, 9 % weaker (within the
# 5-10 % of two motors of one model).
motor.left.gain_mm_s_per_pct = 8.181818181818182  # derived: 9 x 10 / 11
motor.left.dead_band_pct = 5
motor.left.lag_s = 0.1
motor.left.coast_friction_mm_s2 = 100

# Centred in a cell a wall face is half the free span away: (346 - 12) / 2 = 167 mm.
# The front sensor must read the program's front stop, 97, as far before the centre as the
# robot runs on after that reading: 18 mm (two more readings and the coast, measured).
sensor.front.forward_mm = 88        # derived: 167 - (97 - 18)
sensor.front.left_mm = 0
sensor.front.angle_deg = 0
# The side sensors sit 30 mm ahead of the axle (chosen). Centred, the right one must read 87
# (the program's DIST_wall_RL) and the left one 103 (the program takes 16 off the left
# reading); open sides then read over a cell further, far above the 240 that means open.
sensor.left.forward_mm = 30
sensor.left.left_mm = 64            # derived: 167 - (87 + 16)
sensor.left.angle_deg = 90
sensor.right.forward_mm = 30
sensor.right.left_mm = -80          # derived: -(167 - 87)
sensor.right.angle_deg = -90
sensor.back.forward_mm = -64        # chosen: inside the body's 70 mm behind the axle
sensor.back.left_mm = 0
sensor.back.angle_deg = 180

# The description file the simulated robot's program reads, the repository's own
# (descriptions/): ENCODER 4780 (encoder.pulses_per_mm x 1000), DRIVE 90 (body.wheel_base_mm),
# and the drive controller at the program's default F_CONTROL 10 and DR_LIMIT 20, which the
# figures above were found with.
description.file = direct-wired.txt

# One round of the busy wait: a load and a store of a volatile flag, a counter and a branch,
# bound by store-to-load forwarding, about 6 cycles at 1.5 GHz on the Pi 4's Cortex-A72.
# OSWait(800) is then 128 ms (a little over one 100 ms control period), OSWait(2000) 320 ms.
processor.busy_round_ns = 4

# No spread and no noise: the nominal robot.
noise.motor_gain_sd = 0
noise.dead_band_sd_pct = 0
noise.lag_sd = 0
noise.wheel_scale_sd = 0
noise.slip_sd = 0
noise.slip_correlation_s = 0.5      # unused without slip
noise.range_sd_mm = 0
noise.range_timeout_rate = 0
