# The realistic IO 8 robot on a dusty floor: each wheel's slip wanders three times as
# wide (3 % against 1 %); every other figure as shipped.
name = slippery-io8
base = realistic-io8
noise.slip_sd = 0.03
