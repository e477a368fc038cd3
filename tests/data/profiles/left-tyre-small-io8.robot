# The realistic IO 8 robot with its left tyre 2 % smaller than the one its description
# file's encoder scale was measured on (worn on one side only): a straight run that the
# counts call straight curves left, and the odometry reads about 1 % long.
name = left-tyre-small-io8
base = realistic-io8
tyre.left.scale = 0.98
