# The realistic IO 8 robot with motors that respond twice as fast (a lighter robot): half
# the lag, so the run-on after every stop is shorter than the drive's first guesses.
name = quick-motors-io8
base = realistic-io8
motor.left.lag_s = 0.125
motor.right.lag_s = 0.125
