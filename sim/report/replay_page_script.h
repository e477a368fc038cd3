// The replay page's own style, body and script, the same for every run; the run's data goes
// in beside them as JSON (replay_page.cpp). The script reads only that data: no network, no
// other script. The elements a test reads (the time, the poses, the program's walls, the
// move, the readout) carry ids and data attributes that say what they show.
#pragma once

#include <string_view>

namespace sim {

// The ids and classes here must match those in the body below. The maze has a fixed square; an SVG
// keeps its proportions by default, so an area that is longer one way is centred with blank
// margins instead of being stretched. The side column grows to fill the rest of the row and wraps
// under the maze when less than its minimum width is left. Digits of equal width stop the time
// display from shifting while it plays. The text goes into the page unescaped, so it must not
// contain a closing style tag.
inline constexpr std::string_view kReplayPageStyle = R"CSS(
body { font-family: sans-serif; margin: 12px; color: #222; }
header h1 { font-size: 16px; margin: 0 0 2px 0; }
header p { margin: 0 0 8px 0; font-size: 13px; }
main { display: flex; flex-wrap: wrap; gap: 16px; }
#view { flex: 0 0 auto; }
#side { flex: 1 1 420px; min-width: 380px; }
#maze { width: 520px; height: 520px; border: 1px solid #ddd; background: #fff; }
#controls { display: flex; align-items: center; gap: 8px; margin-bottom: 6px; }
#slider { flex: 1 1 auto; }
#time { font-variant-numeric: tabular-nums; min-width: 7em; }
#now { font-size: 13px; line-height: 1.5; margin-bottom: 6px; }
#now b { display: inline-block; min-width: 5.5em; }
.plot { width: 100%; height: 170px; border: 1px solid #ddd; background: #fff; }
.legend { font-size: 12px; margin-top: 4px; }
.legend span { display: inline-block; margin-right: 12px; }
.swatch { display: inline-block; width: 18px; height: 4px; vertical-align: middle; margin-right: 4px; }
)CSS";

// The fixed skeleton the script fills in; it finds the elements by id, so renaming one here breaks
// the lookup there. The SVGs start empty, and the slider's range stays at 0 until the script sets
// its maximum to the last sample's index. Each speed option's value is used as a number that
// multiplies elapsed time: at 20, one second of watching covers 20 seconds of the run. The legend
// colours are written out by hand and must be changed together with the strokes and fills in the
// script. Body and html are left open here, as renderReplayPage closes them after the scripts.
inline constexpr std::string_view kReplayPageBody = R"HTML(
<header><h1 id="caption-what"></h1><p id="caption-how"></p></header>
<main>
<section id="view">
<svg id="maze" xmlns="http://www.w3.org/2000/svg"></svg>
<div class="legend">
<span><i class="swatch" style="background:#000"></i>true wall</span>
<span><i class="swatch" style="background:#2ca02c"></i>wall the program recorded</span>
<span><i class="swatch" style="background:#d62728"></i>recorded, no wall there</span>
<span><i class="swatch" style="background:#e8f0ff"></i>cell the program was in</span><br>
<span><i class="swatch" style="background:#1f77b4"></i>robot and its path exploring</span>
<span><i class="swatch" style="background:#ff7f0e"></i>on the route</span>
<span><i class="swatch" style="background:#7f7f7f"></i>where the program believed it was (odometry)</span>
<span><i class="swatch" style="background:#9467bd"></i>collision</span>
</div>
</section>
<section id="side">
<div id="controls">
<button id="play" type="button">Play</button>
<input id="slider" type="range" min="0" max="0" step="1" value="0" aria-label="time">
<span id="time" data-t-ms="0">0.000 s</span>
<select id="speed" aria-label="speed">
<option value="1">1x</option><option value="5">5x</option><option value="20" selected>20x</option><option value="100">100x</option>
</select>
</div>
<div id="now">
<div><b>phase</b><span id="phase"></span></div>
<div><b>move</b><span id="move"></span></div>
<div><b>program</b><span id="program"></span></div>
<div><b>readings</b><span id="readout"></span></div>
<div><b>events</b><span id="recent"></span></div>
</div>
<svg id="readings-plot" class="plot" xmlns="http://www.w3.org/2000/svg"></svg>
<div class="legend">
<span><i class="swatch" style="background:#d62728"></i>front reading</span>
<span><i class="swatch" style="background:#1f77b4"></i>left</span>
<span><i class="swatch" style="background:#2ca02c"></i>right</span>
<span><i class="swatch" style="background:#999"></i>the program's thresholds, mm</span>
</div>
<svg id="motors-plot" class="plot" xmlns="http://www.w3.org/2000/svg"></svg>
<div class="legend">
<span><i class="swatch" style="background:#1f77b4"></i>left motor command, %</span>
<span><i class="swatch" style="background:#ff7f0e"></i>right motor command, %</span>
</div>
</section>
</main>
)HTML";

// Everything visible follows from one sample index: show(i) redraws maze, texts and plots from it.
// drawMaze replays the events from the start up to that time, so jumping backwards works, but it
// stops at the first later event and so needs them in time order. indexAt finds the last sample at
// or before a time, or the first if none is. edgeKey gives both names of an edge one key: north of
// (2, 1) and south of (2, 2) are "2,2,S". SVG's y runs down, so with pitch 180 and ay1 3, y 270 mm
// lands at 4 - 1.5 = 2.5.
inline constexpr std::string_view kReplayPageScript = R"JS(
"use strict";
(function () {
  const NS = "http://www.w3.org/2000/svg";
  const data = JSON.parse(document.getElementById("run-data").textContent);
  const S = data.samples;
  const count = S.t_ms.length;
  const pitch = data.pitch_mm;
  const [ax0, ay0, ax1, ay1] = data.area;
  const events = data.events;
  const WINDOW_S = 10;

  function el(name, attrs, parent) {
    const e = document.createElementNS(NS, name);
    for (const k in attrs) e.setAttribute(k, attrs[k]);
    if (parent) parent.appendChild(e);
    return e;
  }
  function text(id, value) { document.getElementById(id).textContent = value; }
  function fixed(v, digits) { return Number(v).toFixed(digits); }

  // ---- The maze, in cell units: x east from the area's west edge, y down from its north.
  const cellX = (i) => i - ax0;
  const cellY = (j) => ay1 + 1 - j;
  const mmX = (x) => x / pitch - ax0;
  const mmY = (y) => ay1 + 1 - y / pitch;
  const inArea = (x, y) => x >= ax0 && x <= ax1 && y >= ay0 && y <= ay1;
  const maze = document.getElementById("maze");
  const w = ax1 - ax0 + 1, h = ay1 - ay0 + 1;
  maze.setAttribute("viewBox", [-0.7, -0.3, w + 1.0, h + 1.0].join(" "));

  function edgeKey(x, y, side) {
    if (side === "N") return x + "," + (y + 1) + ",S";
    if (side === "E") return (x + 1) + "," + y + ",W";
    return x + "," + y + "," + side;
  }
  function edgeEnds(x, y, side) {
    const i = cellX(x), j = cellY(y);
    if (side === "S") return [i, j, i + 1, j];
    if (side === "N") return [i, j - 1, i + 1, j - 1];
    if (side === "W") return [i, j, i, j - 1];
    return [i + 1, j, i + 1, j - 1];
  }
  function neighbour(x, y, side) {
    return side === "N" ? [x, y + 1] : side === "S" ? [x, y - 1] : side === "E" ? [x + 1, y] : [x - 1, y];
  }
  function drawn(x, y, side) {
    const [nx, ny] = neighbour(x, y, side);
    return inArea(x, y) || inArea(nx, ny);
  }
  function line(g, ends, attrs) {
    const a = Object.assign({ x1: ends[0], y1: ends[1], x2: ends[2], y2: ends[3] }, attrs || {});
    return el("line", a, g);
  }

  const visitedLayer = el("g", { id: "program-cells", fill: "#e8f0ff" }, maze);
  for (let x = ax0; x <= ax1; ++x) {
    el("text", { x: cellX(x) + 0.5, y: h + 0.45, "font-size": 0.32, "text-anchor": "middle", fill: "#555" }, maze).textContent = x;
  }
  for (let y = ay0; y <= ay1; ++y) {
    el("text", { x: -0.35, y: cellY(y) - 0.4, "font-size": 0.32, "text-anchor": "middle", fill: "#555" }, maze).textContent = y;
  }
  if (data.goal) {
    el("rect", { id: "goal", x: cellX(data.goal[0]) + 0.15, y: cellY(data.goal[1] + 1) + 0.15, width: 0.7, height: 0.7,
                 fill: "#fdd", stroke: "#c00", "stroke-width": 0.05 }, maze);
  }
  el("circle", { id: "start", cx: cellX(data.start[0]) + 0.5, cy: cellY(data.start[1]) - 0.5, r: 0.3,
                 fill: "#dfd", stroke: "#080", "stroke-width": 0.05 }, maze);
  const trueWalls = new Set();
  const trueLayer = el("g", { id: "true-walls", stroke: "#000", "stroke-width": 0.08, "stroke-linecap": "square" }, maze);
  for (const [x, y, side] of data.maze.walls) {
    trueWalls.add(edgeKey(x, y, side));
    if (drawn(x, y, side)) line(trueLayer, edgeEnds(x, y, side));
  }
  const recordedLayer = el("g", { id: "recorded-walls", "stroke-width": 0.035, "stroke-linecap": "round" }, maze);
  const wholePath = el("polyline", { fill: "none", stroke: "#ccc", "stroke-width": 0.02 }, maze);
  const trailExploring = el("polyline", { fill: "none", stroke: "#1f77b4", "stroke-width": 0.035 }, maze);
  const trailRoute = el("polyline", { fill: "none", stroke: "#ff7f0e", "stroke-width": 0.05 }, maze);
  const hitLayer = el("g", { id: "collisions", stroke: "#9467bd", "stroke-width": 0.05 }, maze);
  const arrow = "M 0.28 0 L -0.2 0.17 L -0.2 -0.17 Z";
  const believedPose = el("path", { id: "believed-pose", d: arrow, fill: "none", stroke: "#7f7f7f", "stroke-width": 0.04 }, maze);
  const truePose = el("path", { id: "true-pose", d: arrow, fill: "#1f77b4" }, maze);
  {
    const points = [];
    for (let k = 0; k < count; ++k) points.push(fixed(mmX(S.x[k]), 3) + "," + fixed(mmY(S.y[k]), 3));
    wholePath.setAttribute("points", points.join(" "));
  }

  // ---- The plots: a window of time around the cursor.
  const plots = {
    readings: { svg: document.getElementById("readings-plot"), lo: 0, hi: 500, unit: "mm" },
    motors: { svg: document.getElementById("motors-plot"), lo: -25, hi: 25, unit: "%" },
  };
  const PW = 600, PH = 170, PL = 40, PR = 8, PT = 8, PB = 20;
  for (const key in plots) {
    const p = plots[key];
    p.svg.setAttribute("viewBox", "0 0 " + PW + " " + PH);
    p.y = (v) => PT + (PH - PT - PB) * (1 - (Math.min(Math.max(v, p.lo), p.hi) - p.lo) / (p.hi - p.lo));
    el("rect", { x: PL, y: PT, width: PW - PL - PR, height: PH - PT - PB, fill: "none", stroke: "#ccc" }, p.svg);
    for (const v of [p.lo, (p.lo + p.hi) / 2, p.hi]) {
      el("text", { x: PL - 4, y: p.y(v) + 4, "font-size": 11, "text-anchor": "end", fill: "#555" }, p.svg).textContent = v;
    }
    p.ticks = el("g", { "font-size": 11, fill: "#555", "text-anchor": "middle" }, p.svg);
    p.lines = el("g", { fill: "none", "stroke-width": 1.5 }, p.svg);
    p.cursor = el("line", { class: "cursor", y1: PT, y2: PH - PB, stroke: "#000", "stroke-width": 1 }, p.svg);
  }
  plots.readings.cursor.setAttribute("id", "plot-cursor");
  const thresholdLayer = el("g", { id: "thresholds", "font-size": 10, fill: "#777" }, plots.readings.svg);
  const limits = [];
  for (const name in data.thresholds) {
    if (name === "DIST_move") continue;  // a distance driven, not a reading
    limits.push([name, data.thresholds[name]]);
  }
  limits.forEach(([name, mm], k) => {
    const y = plots.readings.y(mm);
    el("line", { x1: PL, x2: PW - PR, y1: y, y2: y, stroke: "#999", "stroke-dasharray": "4 3" }, thresholdLayer);
    // Labels at both ends in turn, so two close thresholds stay legible.
    const left = k % 2 === 1;
    el("text", { x: left ? PL + 3 : PW - PR - 2, y: y - 2, "text-anchor": left ? "start" : "end" },
       thresholdLayer).textContent = name + " " + mm;
  });
  el("line", { x1: PL, x2: PW - PR, y1: plots.motors.y(0), y2: plots.motors.y(0), stroke: "#ccc" }, plots.motors.svg);

  const series = [
    [plots.readings, S.front, "#d62728"], [plots.readings, S.left, "#1f77b4"], [plots.readings, S.right, "#2ca02c"],
    [plots.motors, S.ml, "#1f77b4"], [plots.motors, S.mr, "#ff7f0e"],
  ];

  // ---- Time.
  function indexAt(t_ms) {
    let lo = 0, hi = count - 1;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (S.t_ms[mid] <= t_ms) lo = mid; else hi = mid - 1;
    }
    return lo;
  }
  function lastEventBefore(t, kinds) {
    for (let k = events.length - 1; k >= 0; --k) {
      if (events[k].t <= t && kinds.includes(events[k].e)) return k;
    }
    return -1;
  }
  const phases = ["explore-1", "explore-2", "route"];
  const sides = { N: "north", E: "east", S: "south", W: "west" };

  function drawMaze(i, t) {
    // The program's map as it stood at t: its recorded walls and the cells it had been in.
    const recorded = new Map();
    const cells = new Set([data.start.join(",")]);
    const hits = [];
    for (const ev of events) {
      if (ev.t > t) break;
      if (ev.e === "wall") {
        const key = edgeKey(ev.at[0], ev.at[1], ev.side);
        if (ev.value) recorded.set(key, ev); else recorded.delete(key);
      } else if (ev.e === "move_end") {
        cells.add(ev.program.join(","));
      } else if (ev.e === "collision") {
        hits.push(ev);
      }
    }
    recordedLayer.replaceChildren();
    let phantom = 0;
    for (const [key, ev] of recorded) {
      const isTrue = trueWalls.has(key);
      if (!isTrue) ++phantom;
      if (drawn(ev.at[0], ev.at[1], ev.side)) {
        line(recordedLayer, edgeEnds(ev.at[0], ev.at[1], ev.side),
             { stroke: isTrue ? "#2ca02c" : "#d62728", "stroke-width": isTrue ? 0.035 : 0.07 });
      }
    }
    recordedLayer.setAttribute("data-count", recorded.size);
    recordedLayer.setAttribute("data-phantom", phantom);
    visitedLayer.replaceChildren();
    for (const c of cells) {
      const [x, y] = c.split(",").map(Number);
      if (inArea(x, y)) el("rect", { x: cellX(x), y: cellY(y + 1), width: 1, height: 1 }, visitedLayer);
    }
    visitedLayer.setAttribute("data-count", cells.size);
    hitLayer.replaceChildren();
    for (const ev of hits) {
      const k = indexAt(Math.floor(ev.t * 1000));
      const x = mmX(S.x[k]), y = mmY(S.y[k]);
      el("path", { d: "M" + (x - 0.12) + "," + (y - 0.12) + " L" + (x + 0.12) + "," + (y + 0.12) +
                   " M" + (x - 0.12) + "," + (y + 0.12) + " L" + (x + 0.12) + "," + (y - 0.12) }, hitLayer);
    }
    // The trail of the last half minute, in the colour of its phase.
    const exploring = [], route = [];
    for (let k = indexAt(S.t_ms[i] - 30000); k <= i; ++k) {
      const p = fixed(mmX(S.x[k]), 3) + "," + fixed(mmY(S.y[k]), 3);
      (S.phase[k] === 2 ? route : exploring).push(p);
    }
    trailExploring.setAttribute("points", exploring.join(" "));
    trailRoute.setAttribute("points", route.join(" "));
    const place = (e, x, y, heading) => {
      e.setAttribute("transform", "translate(" + fixed(mmX(x), 3) + " " + fixed(mmY(y), 3) + ") rotate(" + fixed(-heading, 1) + ")");
    };
    place(truePose, S.x[i], S.y[i], S.h[i]);
    place(believedPose, S.bx[i], S.by[i], S.bh[i]);
    truePose.setAttribute("fill", S.phase[i] === 2 ? "#ff7f0e" : "#1f77b4");
  }

  function describeMove(t) {
    const moveEl = document.getElementById("move");
    const k = lastEventBefore(t, ["move_start", "move_end"]);
    const moves = events.filter((ev) => ev.e === "move_start").length;
    if (k < 0 || events[k].e === "move_end") {
      moveEl.textContent = k < 0 ? "none yet, at rest" : "at rest";
      moveEl.removeAttribute("data-code");
      return;
    }
    let number = 0;
    for (let j = 0; j <= k; ++j) if (events[j].e === "move_start") ++number;
    let end = null, doing = "starting";
    for (let j = k + 1; j < events.length; ++j) {
      const ev = events[j];
      if (ev.e === "move_end") { end = ev; break; }
      if (ev.t <= t) {
        if (ev.e === "turn_start") doing = "turning";
        if (ev.e === "drive_start") doing = "driving straight";
        if (ev.e === "turn_end" || ev.e === "drive_end") doing = "stopping";
      }
    }
    let words = "move " + number + " of " + moves + ", " + doing;
    if (end) {
      words += ": code " + end.code + " (" + sides[end.side] + "), " + end.detail.replace("=", " ") +
               ", to the program's cell " + end.program.join(",");
      moveEl.setAttribute("data-code", end.code);
    } else {
      moveEl.removeAttribute("data-code");
    }
    moveEl.textContent = words;
  }

  function drawPlots(i) {
    const t0 = S.t_ms[i] / 1000 - WINDOW_S, t1 = S.t_ms[i] / 1000 + WINDOW_S;
    const px = (t) => PL + (PW - PL - PR) * (t - t0) / (t1 - t0);
    const from = indexAt(t0 * 1000), to = indexAt(t1 * 1000);
    for (const key in plots) {
      const p = plots[key];
      p.lines.replaceChildren();
      p.cursor.setAttribute("x1", px(S.t_ms[i] / 1000));
      p.cursor.setAttribute("x2", px(S.t_ms[i] / 1000));
      p.ticks.replaceChildren();
      for (let s = Math.ceil(t0); s <= t1; s += 2) {
        if (s >= 0) el("text", { x: px(s), y: PH - 6 }, p.ticks).textContent = s + " s";
      }
    }
    for (const [p, values, colour] of series) {
      const points = [];
      for (let k = from; k <= to; ++k) {
        if (values[k] === null || values[k] < 0) continue;  // no reading, or a failed one
        points.push(fixed(px(S.t_ms[k] / 1000), 1) + "," + fixed(p.y(values[k]), 1));
      }
      el("polyline", { points: points.join(" "), stroke: colour }, p.lines);
    }
  }

  function show(i) {
    i = Math.max(0, Math.min(count - 1, i));
    const t = S.t_ms[i] / 1000;
    const time = document.getElementById("time");
    time.textContent = fixed(t, 3) + " s";
    time.setAttribute("data-t-ms", S.t_ms[i]);
    text("phase", phases[S.phase[i]]);
    drawMaze(i, t);
    describeMove(t);
    const p = lastEventBefore(t, ["move_end", "start"]);
    const at = p >= 0 ? events[p] : null;
    text("program", at ? "believes it is in cell " + at.program.join(",") + " facing " + sides[at.heading] +
                         "; truly in " + at.cell.join(",") : "");
    const readout = document.getElementById("readout");
    const r = (v) => (v === null ? "none" : v + " mm");
    readout.textContent = "front " + r(S.front[i]) + ", left " + r(S.left[i]) + ", right " + r(S.right[i]) +
                          "; motors " + S.ml[i] + " % / " + S.mr[i] + " %";
    readout.setAttribute("data-front", S.front[i] === null ? "" : S.front[i]);
    readout.setAttribute("data-left", S.left[i] === null ? "" : S.left[i]);
    readout.setAttribute("data-right", S.right[i] === null ? "" : S.right[i]);
    readout.setAttribute("data-motors", S.ml[i] + "," + S.mr[i]);
    const recent = [];
    for (let k = lastEventBefore(t, ["collision", "fault", "fault_end", "signal", "phase", "end"]); k >= 0 && recent.length < 3; --k) {
      const ev = events[k];
      if (["collision", "fault", "fault_end", "signal", "phase", "end"].includes(ev.e)) {
        recent.push(ev.e + (ev.detail ? " " + ev.detail : "") + " at " + fixed(ev.t, 1) + " s");
      }
    }
    text("recent", recent.join("; ") || "none");
    drawPlots(i);
    slider.value = i;
  }

  // ---- Controls.
  const slider = document.getElementById("slider");
  const play = document.getElementById("play");
  const speed = document.getElementById("speed");
  slider.max = Math.max(0, count - 1);
  slider.addEventListener("input", () => show(Number(slider.value)));
  let playing = false, last = 0, playTime = 0;
  function frame(now) {
    if (!playing) return;
    playTime += (now - last) * Number(speed.value);
    last = now;
    const i = indexAt(playTime);
    show(i);
    if (i >= count - 1) { setPlaying(false); return; }
    requestAnimationFrame(frame);
  }
  function setPlaying(on) {
    playing = on;
    play.textContent = on ? "Pause" : "Play";
    play.setAttribute("data-playing", on ? "yes" : "no");
    if (on) {
      if (Number(slider.value) >= count - 1) slider.value = 0;
      playTime = S.t_ms[Number(slider.value)];
      last = performance.now();
      requestAnimationFrame(frame);
    }
  }
  play.addEventListener("click", () => setPlaying(!playing));
  document.getElementById("caption-what").textContent = data.caption[0] || "maze-sim run";
  document.getElementById("caption-how").textContent = data.caption[1] || "";
  setPlaying(false);
  show(0);
  document.body.setAttribute("data-ready", "yes");
})();
)JS";

}  // namespace sim
