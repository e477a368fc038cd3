# The realistic IO 8 robot with several figures off at once, each as in its own profile
# here: tyres 2 % larger on both wheels and the left one 2 % larger again, wheels 94 mm
# apart against the description's 90, the left motor the stronger one, and motors 1.6
# times as slow.
name = all-off-io8
base = realistic-io8
encoder.pulses_per_mm = 4.7922   # 4.89 x 0.98
tyre.left.scale = 1.02
body.wheel_base_mm = 94
motor.left.gain_mm_s_per_pct = 9.2
motor.right.gain_mm_s_per_pct = 8.363636363636363
motor.left.lag_s = 0.4
motor.right.lag_s = 0.4
