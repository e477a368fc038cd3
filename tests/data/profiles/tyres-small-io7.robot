# The realistic IO 7 robot on tyres 2 % smaller than those its description file's encoder
# scale was measured on (worn, or a softer compound): the odometry reads 2 % long.
name = tyres-small-io7
base = realistic-io7
encoder.pulses_per_mm = 4.8756   # 4.78 x 1.02; the description file keeps ENCODER 4780
