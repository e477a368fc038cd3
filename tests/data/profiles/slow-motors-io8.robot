# The realistic IO 8 robot with motors 1.6 times as slow to respond (a heavier robot, a
# battery pack on top): a longer run-on after every stop.
name = slow-motors-io8
base = realistic-io8
motor.left.lag_s = 0.4
motor.right.lag_s = 0.4
