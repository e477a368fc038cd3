# The realistic direct-wired robot with every noise figure doubled (each per-run spread, the
# slip and the reading noise; not the slip's correlation time): a harder robot on which to
# measure a drive. docs/robot-profiles.md describes the format.

name = doubled-noise-io8
base = realistic-io8
noise_scale = 2
