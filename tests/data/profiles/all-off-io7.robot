# The realistic IO 7 robot with several figures off at once, each as in its own profile
# here: tyres 2 % larger on both wheels and the left one 2 % larger again, wheels 94 mm
# apart against the description's 90, the left motor the stronger one, and motors 1.6
# times as slow.
name = all-off-io7
base = realistic-io7
encoder.pulses_per_mm = 4.6844   # 4.78 x 0.98
tyre.left.scale = 1.02
body.wheel_base_mm = 94
motor.left.gain_mm_s_per_pct = 17.7
motor.right.gain_mm_s_per_pct = 16.09090909090909
motor.left.lag_s = 0.16
motor.right.lag_s = 0.16
