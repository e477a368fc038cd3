# The realistic IO 7 robot with its wheels 86 mm apart while the description file's DRIVE
# line says 90: the odometry counts each turn 86/90 as large as it is.
name = narrow-base-io7
base = realistic-io7
body.wheel_base_mm = 86
