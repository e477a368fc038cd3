# The realistic IO 8 robot on tyres 2 % larger than those its description file's encoder
# scale was measured on (both wheels): each pulse is 2 % more ground than the file says, so
# the odometry reads 2 % short on the straight and in the turns.
name = tyres-large-io8
base = realistic-io8
encoder.pulses_per_mm = 4.7922   # 4.89 x 0.98; the description file keeps ENCODER 4890
