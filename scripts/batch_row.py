"""Prints one table line of scripts/batch from a maze-sim summary."""
import json
import sys

name, summary_path = sys.argv[1], sys.argv[2]
try:
    s = json.load(open(summary_path))
except (OSError, ValueError):
    print(f"{name:<28} no summary")
    sys.exit(0)
correct = (s.get("cells_visited") == s.get("cells_reachable") and s.get("target_reached")
           and s.get("collisions") == 0 and s.get("exit_status") == 0)
print(f"{name:<28} {s.get('cells_reachable', 0):>6} {s.get('moves', 0):>6} "
      f"{s.get('sim_seconds', 0):>10.1f} {s.get('wall_seconds', 0):>8.2f} "
      f"{s.get('collisions', 0):>10} {'yes' if correct else 'no':>7}")
