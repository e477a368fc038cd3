# The realistic IO 8 robot with its left tyre 2 % larger than the one its description
# file's encoder scale was measured on (a new tyre on one side only): the left wheel goes 2 %
# further than its counts say, so a straight run that the counts call straight curves
# right, and the odometry reads about 1 % short.
name = left-tyre-large-io8
base = realistic-io8
tyre.left.scale = 1.02
