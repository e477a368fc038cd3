# The realistic IO 7 robot with its wheels 94 mm apart while the description file's DRIVE
# line says 90 (a misread caliper, wheels pressed further onto their shafts): the odometry
# counts each turn 94/90 as large as it is.
name = wide-base-io7
base = realistic-io7
body.wheel_base_mm = 94
