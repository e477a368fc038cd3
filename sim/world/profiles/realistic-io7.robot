# The IO-board robot (IO version 7) with the spread and noise of a real one: the figures of
# ideal-io7, the noise of realistic-io8. docs/robot-profiles.md describes the format.

name = realistic-io7
base = ideal-io7
settle = none                       # the full physics: nothing settles

# The same spread and noise as realistic-io8 (see there).
noise.motor_gain_sd = 0.02
noise.dead_band_sd_pct = 0.5
noise.lag_sd = 0.1
noise.wheel_scale_sd = 0.003
noise.slip_sd = 0.01
noise.slip_correlation_s = 0.5
noise.range_sd_mm = 3
noise.range_timeout_rate = 0        # the IO board's readings do not time out
