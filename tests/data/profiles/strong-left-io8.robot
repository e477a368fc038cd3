# The realistic IO 8 robot with its motor mismatch on the other side: the left motor is the
# stronger one by as much as it is the weaker one on the shipped robot, so the straight
# duties 16 and 15 pull to the right and the spin's duties 20 and 18 are further apart.
name = strong-left-io8
base = realistic-io8
motor.left.gain_mm_s_per_pct = 9.2
motor.right.gain_mm_s_per_pct = 8.363636363636363
