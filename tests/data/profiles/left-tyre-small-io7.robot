# The realistic IO 7 robot with its left tyre 2 % smaller than the one its description
# file's encoder scale was measured on (worn on one side only): a straight run that the
# counts call straight curves left, and the odometry reads about 1 % long.
name = left-tyre-small-io7
base = realistic-io7
tyre.left.scale = 0.98
