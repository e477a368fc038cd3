# The realistic IO 8 robot on tyres 2 % smaller than those its description file's encoder
# scale was measured on (worn, or a softer compound): the odometry reads 2 % long.
name = tyres-small-io8
base = realistic-io8
encoder.pulses_per_mm = 4.9878   # 4.89 x 1.02; the description file keeps ENCODER 4890
