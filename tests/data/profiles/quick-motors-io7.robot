# The realistic IO 7 robot with motors that respond twice as fast (a lighter robot): half
# the lag, so the run-on after every stop is shorter than the drive's first guesses.
name = quick-motors-io7
base = realistic-io7
motor.left.lag_s = 0.05
motor.right.lag_s = 0.05
