# The realistic IO 7 robot with its motor mismatch on the other side: the left motor is the
# stronger one by as much as it is the weaker one on the shipped robot, so the straight
# duties 16 and 15 pull to the right and the spin's duties 20 and 18 are further apart.
name = strong-left-io7
base = realistic-io7
motor.left.gain_mm_s_per_pct = 17.7
motor.right.gain_mm_s_per_pct = 16.09090909090909
