# The realistic IO 7 robot with distance readings of 8 mm spread instead of 3 (sensors
# behind a scratched cover, walls of uneven shine); every other figure as shipped.
name = noisy-sensors-io7
base = realistic-io7
noise.range_sd_mm = 8
