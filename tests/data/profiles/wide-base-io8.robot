# The realistic IO 8 robot with its wheels 94 mm apart while the description file's DRIVE
# line says 90 (a misread caliper, wheels pressed further onto their shafts): the odometry
# counts each turn 94/90 as large as it is.
name = wide-base-io8
base = realistic-io8
body.wheel_base_mm = 94
