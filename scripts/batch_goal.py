"""Prints a goal cell "X,Y" for a contest text maze: the G mark nearest the start (0,0),
or else the reachable cell farthest from it. Used by scripts/batch."""
import sys
from collections import deque

lines = open(sys.argv[1], encoding="utf-8", errors="replace").read().splitlines()
lines = [l.rstrip("\r") for l in lines if l.strip()]
if len(lines) < 3 or not lines[0].startswith("o"):
    sys.exit(1)
h = (len(lines) - 1) // 2
w = (len(lines[0]) - 1) // 4


def ch(row, col):
    line = lines[row]
    return line[col] if col < len(line) else " "


def cell_row(y):
    return 2 * (h - 1 - y) + 1


def open_to(x, y, dx, dy):
    r, c = cell_row(y), 4 * x + 2
    if dx:
        return ch(r, c + 2 * dx) == " "
    return ch(r - dy, c) == " "


dist = {(0, 0): 0}
queue = deque([(0, 0)])
while queue:
    x, y = queue.popleft()
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        n = (x + dx, y + dy)
        if 0 <= n[0] < w and 0 <= n[1] < h and n not in dist and open_to(x, y, dx, dy):
            dist[n] = dist[(x, y)] + 1
            queue.append(n)
goals = [(x, y) for (x, y) in dist if "G" in lines[cell_row(y)][4 * x + 1:4 * x + 4]]
best = min(goals, key=lambda c: dist[c]) if goals else max(dist, key=lambda c: dist[c])
print(f"{best[0]},{best[1]}")
