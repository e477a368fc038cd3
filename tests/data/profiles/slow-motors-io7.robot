# The realistic IO 7 robot with motors 1.6 times as slow to respond (a heavier robot, a
# battery pack on top): a longer run-on after every stop.
name = slow-motors-io7
base = realistic-io7
motor.left.lag_s = 0.16
motor.right.lag_s = 0.16
