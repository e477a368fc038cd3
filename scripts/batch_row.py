"""Prints one table line of scripts/batch from a maze-sim summary and the wall check's
verdict ("yes", or "no: ..." and what differs)."""
import json
import sys

name, summary_path = sys.argv[1], sys.argv[2]
walls = sys.argv[3] if len(sys.argv) > 3 else "no: not checked"
try:
    s = json.load(open(summary_path))
except (OSError, ValueError):
    print(f"{name:<28} no summary")
    sys.exit(0)
why = []
if s.get("exit_status") != 0:
    why.append(f"exit status {s.get('exit_status')}")
if s.get("cells_visited") != s.get("cells_reachable"):
    why.append(f"visited {s.get('cells_visited')} of {s.get('cells_reachable')}")
if not s.get("target_reached"):
    why.append("target not reached")
if s.get("collisions") != 0:
    why.append("collided")
if walls != "yes":
    why.append("walls " + (walls[len("no: "):] if walls.startswith("no: ") else walls))
print(f"{name:<28} {s.get('cells_reachable', 0):>6} {s.get('moves', 0):>6} "
      f"{s.get('sim_seconds', 0):>10.1f} {s.get('wall_seconds', 0):>8.2f} "
      f"{s.get('collisions', 0):>10} {'no' if why else 'yes':>7}  {'; '.join(why)}")
