#!/usr/bin/env python3
"""The replay page in a real browser: headless Chromium, driven over WebDriver, loads the page
maze-sim wrote, moves the time slider with the keyboard and plays and pauses it; at each step
what the page draws is checked against the run's trace. A screenshot is kept beside the test's
files. Skips (status 77) when Chromium or its driver is not installed.

    replay_page_test.py MAZE_SIM FIXTURE_DIR OUT_DIR
"""
import base64
import csv
import json
import math
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

SKIP = 77
KEYS = {"right": "\ue014", "left": "\ue012", "end": "\ue010", "home": "\ue011", "pageup": "\ue00e"}


def find(names, setting):
    if os.environ.get(setting):
        return os.environ[setting]
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


class WebDriver:
    """The few WebDriver commands the test needs, over plain HTTP."""

    def __init__(self, driver, browser, profile):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            self.port = s.getsockname()[1]
        self.process = subprocess.Popen([driver, f"--port={self.port}"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.base = f"http://127.0.0.1:{self.port}"
        for _ in range(100):
            try:
                if self.call("GET", "/status")["value"].get("ready"):
                    break
            except (urllib.error.URLError, ConnectionError):
                pass
            time.sleep(0.1)
        # The flags this machine's closed network wants; no sandbox only as root, where
        # Chromium will not start with one.
        args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                f"--user-data-dir={profile}", "--window-size=1300,900"]
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.append("--no-sandbox")
        caps = {"capabilities": {"alwaysMatch": {
            "browserName": "chrome", "goog:chromeOptions": {"binary": browser, "args": args}}}}
        self.session = self.call("POST", "/session", caps)["value"]["sessionId"]

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=60) as reply:
            return json.loads(reply.read() or b"{}")

    def command(self, method, path, body=None):
        return self.call(method, f"/session/{self.session}{path}", body)["value"]

    def script(self, source, *args):
        return self.command("POST", "/execute/sync", {"script": source, "args": list(args)})

    def element(self, css):
        found = self.command("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def keys(self, css, text):
        self.command("POST", f"/element/{self.element(css)}/value", {"text": text})

    def click(self, css):
        self.command("POST", f"/element/{self.element(css)}/click", {})

    def close(self):
        try:
            self.call("DELETE", f"/session/{self.session}")
        finally:
            self.process.terminate()
            self.process.wait(timeout=10)


def read_trace(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def number(v):
    return None if v == "" else float(v)


class Oracle:
    """What the page should show at a time, worked out from the trace on its own."""

    def __init__(self, rows, start_heading, area, pitch):
        self.rows = rows
        self.samples = {int(round(float(r["time_s"]) * 1000)): r for r in rows if r["event"] == ""}
        self.events = [r for r in rows if r["event"] != ""]
        self.area = area
        self.pitch = pitch
        self.believed = self.odometry(rows, start_heading)

    @staticmethod
    def odometry(rows, start_heading):
        # The odometry on the true start pose, restarted on the true pose at every settle.
        start = math.radians({"N": 90, "E": 0, "S": -90, "W": 180}[start_heading])
        placed, anchor = {}, None
        for r in rows:
            ox, oy = float(r["odo_x_mm"]), float(r["odo_y_mm"])
            odo = (math.cos(start) * ox - math.sin(start) * oy,
                   math.sin(start) * ox + math.cos(start) * oy)
            odo_h = start + math.radians(float(r["odo_heading_deg"]))
            if anchor is None or r["event"] == "settle":
                anchor = ((float(r["true_x_mm"]), float(r["true_y_mm"])),
                          math.radians(float(r["true_heading_deg"])), odo, odo_h)
            (tx, ty), th, (px, py), ph = anchor
            turn = th - ph
            dx, dy = odo[0] - px, odo[1] - py
            at = (tx + math.cos(turn) * dx - math.sin(turn) * dy,
                  ty + math.sin(turn) * dx + math.cos(turn) * dy)
            if r["event"] == "":
                placed[int(round(float(r["time_s"]) * 1000))] = (at, math.degrees(odo_h + turn))
        return placed

    def on_page(self, x_mm, y_mm):
        x0, y0, x1, y1 = self.area
        return x_mm / self.pitch - x0, y1 + 1 - y_mm / self.pitch

    def walls(self, t):
        recorded = {}
        for e in self.events:
            if float(e["time_s"]) > t:
                break
            if e["event"] == "wall":
                x, y, side = int(e["at_x"]), int(e["at_y"]), e["side"]
                key = (x, y + 1, "S") if side == "N" else (x + 1, y, "W") if side == "E" else (x, y, side)
                if float(e["value"]) == 1:
                    recorded[key] = True
                else:
                    recorded.pop(key, None)
        return len(recorded)

    def move_code(self, t):
        """The code of the move under way at t, or None between moves."""
        under_way = False
        for e in self.events:
            if e["event"] == "move_start" and float(e["time_s"]) <= t:
                under_way = True
            elif e["event"] == "move_end":
                if float(e["time_s"]) <= t:
                    under_way = False
                elif under_way:
                    return int(e["code"])
        return None


def transform(text):
    """(x, y, rotation) of 'translate(X Y) rotate(A)'."""
    inside = text.replace("translate(", "").replace(") rotate(", " ").replace(")", "").split()
    return tuple(float(v) for v in inside)


STATE = """
const q = (id) => document.getElementById(id);
return {
  t_ms: Number(q("time").getAttribute("data-t-ms")),
  slider: Number(q("slider").value),
  true_pose: q("true-pose").getAttribute("transform"),
  believed_pose: q("believed-pose").getAttribute("transform"),
  walls: Number(q("recorded-walls").getAttribute("data-count")),
  wall_lines: q("recorded-walls").childElementCount,
  code: q("move").getAttribute("data-code"),
  move: q("move").textContent,
  front: q("readout").getAttribute("data-front"),
  left: q("readout").getAttribute("data-left"),
  right: q("readout").getAttribute("data-right"),
  motors: q("readout").getAttribute("data-motors"),
  phase: q("phase").textContent,
  playing: q("play").getAttribute("data-playing"),
  collisions: q("collisions").childElementCount,
};
"""


def check(oracle, state, failures, where):
    t_ms = state["t_ms"]
    row = oracle.samples.get(t_ms)
    if row is None:
        failures.append(f"{where}: the page shows {t_ms} ms, which is no sample of the trace")
        return
    t = t_ms / 1000

    def expect(ok, what):
        if not ok:
            failures.append(f"{where} at {t:.3f} s: {what}")

    x, y, rotation = transform(state["true_pose"])
    ex, ey = oracle.on_page(float(row["true_x_mm"]), float(row["true_y_mm"]))
    expect(abs(x - ex) < 0.002 and abs(y - ey) < 0.002, f"true pose at {x},{y}, trace {ex:.3f},{ey:.3f}")
    expect(abs(rotation + float(row["true_heading_deg"])) < 0.11,
           f"true heading {rotation}, trace {row['true_heading_deg']}")
    (bx_mm, by_mm), bh = oracle.believed[t_ms]
    bx, by, brot = transform(state["believed_pose"])
    ebx, eby = oracle.on_page(bx_mm, by_mm)
    expect(abs(bx - ebx) < 0.003 and abs(by - eby) < 0.003,
           f"believed pose at {bx},{by}, the trace's odometry gives {ebx:.3f},{eby:.3f}")
    expect(abs(brot + bh) < 0.2, f"believed heading {brot}, the trace's odometry gives {bh:.1f}")
    walls = oracle.walls(t)
    expect(state["walls"] == walls, f"{state['walls']} recorded walls, the trace has {walls}")
    code = oracle.move_code(t)
    got = None if state["code"] is None else int(state["code"])
    expect(got == code, f"move code {got} ({state['move']}), the trace's move has {code}")
    for side in ("front", "left", "right"):
        expect(state[side] == row[f"{side}_read_mm"],
               f"{side} reading {state[side]!r}, trace {row[side + '_read_mm']!r}")
    expect(state["motors"] == f"{row['motor_left_pct']},{row['motor_right_pct']}",
           f"motors {state['motors']}, trace {row['motor_left_pct']},{row['motor_right_pct']}")
    expect(state["phase"] == row["phase"], f"phase {state['phase']}, trace {row['phase']}")


def run_sim(maze_sim, args, out_dir, name):
    trace = os.path.join(out_dir, name + ".csv")
    page = os.path.join(out_dir, name + ".html")
    done = subprocess.run([maze_sim, *args, "--trace", trace, "--html", page],
                          stdin=subprocess.DEVNULL, capture_output=True, text=True)
    return done, trace, page


def main():
    maze_sim, fixtures, out_dir = sys.argv[1:4]
    browser = find(["chromium", "chromium-browser", "google-chrome"], "MAZE_CHROMIUM")
    driver = find(["chromedriver"], "MAZE_CHROMEDRIVER")
    if browser is None or driver is None:
        print("skipped: the replay page's test needs Chromium and its WebDriver "
              "(Debian packages chromium and chromium-driver; scripts/deps --tests installs them)")
        return SKIP
    os.makedirs(out_dir, exist_ok=True)
    failures = []
    done, trace, page = run_sim(maze_sim, ["--goal", "3,3"], out_dir, "builtin")
    if done.returncode != 0:
        print(done.stderr)
        return 1
    rows = read_trace(trace)
    start_heading = "N"
    profile = tempfile.mkdtemp(prefix="replay-profile-")
    web = WebDriver(driver, browser, profile)
    try:
        web.command("POST", "/url", {"url": "file://" + os.path.abspath(page)})
        for _ in range(100):
            if web.script("return document.body.getAttribute('data-ready')") == "yes":
                break
            time.sleep(0.1)
        data = web.script("return JSON.parse(document.getElementById('run-data').textContent)"
                          ".area.concat([JSON.parse(document.getElementById('run-data')"
                          ".textContent).pitch_mm])")
        oracle = Oracle(rows, start_heading, data[:4], data[4])
        state = web.script(STATE)
        check(oracle, state, failures, "loaded")
        if state["slider"] != 0:
            failures.append(f"the slider starts at {state['slider']}")

        # The keyboard moves the slider one sample at a time, a tenth at a time, to the end.
        web.keys("#slider", KEYS["right"] * 25)
        stepped = web.script(STATE)
        check(oracle, stepped, failures, "25 steps on")
        if stepped["slider"] != 25:
            failures.append(f"25 steps moved the slider to {stepped['slider']}")
        for k in range(6):
            web.keys("#slider", KEYS["pageup"])
            state = web.script(STATE)
            check(oracle, state, failures, f"page {k + 1}")
        # The readings' plot draws the program's thresholds the trace names.
        named = [w for w in rows[0]["detail"].split() if w.startswith("DIST_") and
                 not w.startswith("DIST_move")]
        drawn = web.script("return document.getElementById('thresholds').textContent")
        for word in named:
            if word.replace("=", " ") not in drawn:
                failures.append(f"threshold {word} not drawn: {drawn!r}")
        if len(named) != 3:
            failures.append(f"the trace's start row names {named}")
        web.keys("#slider", KEYS["end"])
        end = web.script(STATE)
        check(oracle, end, failures, "the end")
        last = max(oracle.samples)
        if end["t_ms"] != last:
            failures.append(f"the end of the slider shows {end['t_ms']} ms, the last sample is {last}")
        # At the end the program's whole map is drawn, every wall of it on the page.
        if end["wall_lines"] != end["walls"]:
            failures.append(f"{end['walls']} walls recorded, {end['wall_lines']} drawn")

        # Play runs time on; pause holds it.
        web.keys("#slider", KEYS["home"])
        web.click("#play")
        time.sleep(1.5)
        web.click("#play")
        paused = web.script(STATE)
        time.sleep(0.5)
        held = web.script(STATE)
        if not (0 < paused["t_ms"] == held["t_ms"]):
            failures.append(f"play then pause: {paused['t_ms']} ms, then {held['t_ms']} ms")
        if held["playing"] != "no":
            failures.append("the play button still says playing after a pause")
        check(oracle, held, failures, "paused")

        shot = web.command("GET", "/screenshot")
        with open(os.path.join(out_dir, "replay.png"), "wb") as f:
            f.write(base64.b64decode(shot))

        # A run with a collision: its mark is drawn once time has passed it.
        done, trace, page = run_sim(maze_sim, ["--robot", "realistic", "--seed", "2", "--goal", "3,3"],
                                    out_dir, "collision")
        hits = [r for r in read_trace(trace) if r["event"] == "collision"]
        web.command("POST", "/url", {"url": "file://" + os.path.abspath(page)})
        for _ in range(100):
            if web.script("return document.body.getAttribute('data-ready')") == "yes":
                break
            time.sleep(0.1)
        before = web.script(STATE)
        web.keys("#slider", KEYS["end"])
        after = web.script(STATE)
        if not hits or before["collisions"] != 0 or after["collisions"] != len(hits):
            failures.append(f"collisions drawn: {before['collisions']} at the start, "
                            f"{after['collisions']} at the end; the trace has {len(hits)}")
    finally:
        web.close()
        shutil.rmtree(profile, ignore_errors=True)

    for f in failures:
        print(f)
    print(f"{len(failures)} problem(s); screenshot in {os.path.join(out_dir, 'replay.png')}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
