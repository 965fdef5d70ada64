// zenview page: draws a ZEN trajectory (geometry, pedestrians as ellipses coloured by speed),
// live from the zenview server (Server-Sent Events of the streamed blocks) or from a trajectory
// file opened from disk. Lengths in the trajectory are centimetres, angles degrees.
'use strict';

(function () {
  const DOOR_TOUCH = 3;     // cm: a door belongs to a subroom when both its ends meet wall ends
  const HEAT_CELL = 100;    // cm: side of a density cell (1 m², so counts are persons per m²)
  const HEAT_FULL = 4;      // persons per m² shown at full colour
  const FLOOR_REACH = 100;  // cm: agents this close to a floor's elevation are shown on it
  const EXIT_COLOURS = ['#d62728', '#1f77b4', '#2ca02c', '#9467bd', '#ff7f0e', '#8c564b', '#e377c2', '#17becf'];

  const $ = (id) => document.getElementById(id);
  const plan = $('plan');
  const plotN = $('plot-n');
  const plotExits = $('plot-exits');

  let run = emptyRun();
  let source = null;        // 'live' or 'file'
  let fileName = '';
  let events = null;        // EventSource of the live stream
  let current = 0;          // index of the frame shown
  let playing = false;
  let follow = true;        // live: show each new frame as it arrives
  let carry = 0;            // fraction of a frame owed to playback
  let lastTick = null;
  let view = null;          // {scale: px per cm, ox, oy}
  let redraw = true;

  function emptyRun() {
    return {
      header: null,         // {agents, seed, frameRate}
      geometry: null,
      frames: [],           // {id, agents: [{id, x, y, a, b, angle, color}]}
      nOfT: [],             // agents in each frame
      exitTotals: [],       // per exit: people through it up to each frame
      previous: new Map(),  // agent id -> position in the last frame
      finished: false,
    };
  }

  // ---- geometry -------------------------------------------------------------------------------

  function pointsOf(element) {
    return Array.from(element.getElementsByTagName('point')).map(
      (p) => [parseFloat(p.getAttribute('xPos')), parseFloat(p.getAttribute('yPos'))]);
  }

  function segmentOf(element) {
    const p = pointsOf(element);
    return p.length >= 2 ? [p[0][0], p[0][1], p[1][0], p[1][1]] : null;
  }

  const near = (ax, ay, bx, by, tol) => Math.abs(ax - bx) <= tol && Math.abs(ay - by) <= tol;

  // Parity of crossings of a ray to +x with the segments: inside a closed outline or not.
  function insideSegments(x, y, segments) {
    let inside = false;
    for (const s of segments) {
      const [x1, y1, x2, y2] = s;
      if ((y1 > y) !== (y2 > y) && x < x1 + (y - y1) * (x2 - x1) / (y2 - y1)) inside = !inside;
    }
    return inside;
  }

  // Chains segments end to end into one closed polygon, or null.
  function chain(segments) {
    if (segments.length < 3) return null;
    const rest = segments.slice(1);
    const poly = [[segments[0][0], segments[0][1]], [segments[0][2], segments[0][3]]];
    while (rest.length) {
      const [ex, ey] = poly[poly.length - 1];
      const i = rest.findIndex((s) => near(s[0], s[1], ex, ey, DOOR_TOUCH) || near(s[2], s[3], ex, ey, DOOR_TOUCH));
      if (i < 0) return null;
      const s = rest.splice(i, 1)[0];
      poly.push(near(s[0], s[1], ex, ey, DOOR_TOUCH) ? [s[2], s[3]] : [s[0], s[1]]);
    }
    const [fx, fy] = poly[0];
    const [lx, ly] = poly[poly.length - 1];
    return near(fx, fy, lx, ly, DOOR_TOUCH) ? poly.slice(0, -1) : null;
  }

  // The geometry block: every subroom writes its walls and its label, then its obstacles (walls
  // and a label each), then the doors not written before. A group of walls that follows a label
  // is an obstacle when its label is not a subroom number or it lies inside the subroom before.
  function parseGeometry(element) {
    const items = [];
    let walls = [];
    let stair = false;
    for (const child of element.children) {
      if (child.tagName === 'wall') {
        const s = segmentOf(child);
        if (s) walls.push(s);
      } else if (child.tagName === 'sphere') {
        stair = true;
      } else if (child.tagName === 'label') {
        items.push({ type: 'group', walls, stair, label: {
          x: parseFloat(child.getAttribute('centerX')), y: parseFloat(child.getAttribute('centerY')),
          text: child.getAttribute('text') || '' } });
        walls = [];
        stair = false;
      } else if (child.tagName === 'door') {
        const s = segmentOf(child);
        if (!s) continue;
        const colour = (child.getAttribute('color') || '').trim();
        const caption = child.getAttribute('caption') || '';
        items.push({ type: 'door', door: {
          id: child.getAttribute('ID'), seg: s, transition: colour === '180',
          caption: colour === '180' ? caption.split('_').slice(2).join('_') || caption : caption, exit: false } });
      }
    }
    if (walls.length) items.push({ type: 'group', walls, stair, label: null });

    const doors = items.filter((i) => i.type === 'door').map((i) => i.door);
    const outline = (walls) => walls.concat(doors.map((d) => d.seg).filter((d) =>
      walls.some((w) => near(w[0], w[1], d[0], d[1], DOOR_TOUCH) || near(w[2], w[3], d[0], d[1], DOOR_TOUCH)) &&
      walls.some((w) => near(w[0], w[1], d[2], d[3], DOOR_TOUCH) || near(w[2], w[3], d[2], d[3], DOOR_TOUCH))));

    const subrooms = [];
    const obstacles = [];
    let last = null;
    let afterDoor = true;
    for (const item of items) {
      if (item.type === 'door') { afterDoor = true; continue; }
      const numbered = item.label && /^-?\d+$/.test(item.label.text.trim());
      const inLast = last && item.walls.length && item.walls.every((w) =>
        insideSegments((w[0] + w[2]) / 2, (w[1] + w[3]) / 2, last.outline));
      if (!afterDoor && last && !item.stair && (!numbered || inLast)) {
        obstacles.push({ walls: item.walls, label: item.label, polygon: chain(item.walls) });
      } else {
        const sub = { walls: item.walls, label: item.label, stair: item.stair };
        sub.outline = outline(item.walls);
        sub.polygon = chain(sub.outline);
        subrooms.push(sub);
        last = sub;
      }
      afterDoor = false;
    }

    // The simulator adds a room "outside" around the building: a last subroom of four walls
    // around every other one. It is neither drawn nor walkable.
    const around = subrooms[subrooms.length - 1];
    if (subrooms.length > 1 && around.walls.length === 4 &&
        subrooms.slice(0, -1).every((s) => s.label && insideSegments(s.label.x, s.label.y, around.walls))) {
      subrooms.pop();
    }

    // An exit is a transition with walkable area on one side only.
    const walkable = (x, y) => subrooms.some((s) => insideSegments(x, y, s.outline)) &&
      !obstacles.some((o) => insideSegments(x, y, o.walls));
    for (const d of doors) {
      if (!d.transition) continue;
      const [x1, y1, x2, y2] = d.seg;
      const len = Math.hypot(x2 - x1, y2 - y1) || 1;
      const nx = -(y2 - y1) / len * 15;
      const ny = (x2 - x1) / len * 15;
      const mx = (x1 + x2) / 2;
      const my = (y1 + y2) / 2;
      d.exit = walkable(mx + nx, my + ny) !== walkable(mx - nx, my - ny);
    }
    let exits = doors.filter((d) => d.exit);
    if (!exits.length) exits = doors.filter((d) => d.transition);
    exits.forEach((d, i) => { d.exit = true; d.colour = EXIT_COLOURS[i % EXIT_COLOURS.length]; });

    const all = subrooms.flatMap((s) => s.walls).concat(obstacles.flatMap((o) => o.walls), doors.map((d) => d.seg));
    const xs = all.flatMap((s) => [s[0], s[2]]);
    const ys = all.flatMap((s) => [s[1], s[3]]);
    const bounds = xs.length ? { minX: Math.min(...xs), maxX: Math.max(...xs), minY: Math.min(...ys), maxY: Math.max(...ys) }
                             : { minX: 0, maxX: 1000, minY: 0, maxY: 1000 };
    return { subrooms, obstacles, doors, exits, bounds };
  }

  // A geometry file (root "geometry", metres) alone, as a preview: the same plan as a trajectory
  // file's geometry block (centimetres), with every door's id and the room captions.
  function parseGeometryFile(root) {
    const cm = (v) => parseFloat(v.getAttribute('px')) * 100;
    const cmY = (v) => parseFloat(v.getAttribute('py')) * 100;
    const wallsOf = (element) => {
      const walls = [];
      for (const poly of element.children) {
        if (poly.tagName !== 'polygon') continue;
        const v = Array.from(poly.children).filter((c) => c.tagName === 'vertex');
        for (let i = 0; i + 1 < v.length; i++) walls.push([cm(v[i]), cmY(v[i]), cm(v[i + 1]), cmY(v[i + 1])]);
      }
      return walls;
    };
    const doorOf = (element, transition) => {
      const v = Array.from(element.children).filter((c) => c.tagName === 'vertex');
      if (!v.length) return null;
      const last = v[v.length - 1];
      const id = element.getAttribute('id') || '-1';
      const exit = transition && (element.getAttribute('room2_id') === '-1' || element.getAttribute('room1_id') === '-1');
      return { id, seg: [cm(v[0]), cmY(v[0]), cm(last), cmY(last)], transition, exit,
               caption: transition ? (element.getAttribute('caption') || 'door ' + id) : '',
               label: (transition ? 'T' : 'C') + id };
    };
    const doors = [];
    for (const c of root.getElementsByTagName('crossing')) { const d = doorOf(c, false); if (d) doors.push(d); }
    for (const t of root.getElementsByTagName('transition')) { const d = doorOf(t, true); if (d) doors.push(d); }
    const touching = (walls) => doors.map((d) => d.seg).filter((d) =>
      walls.some((w) => near(w[0], w[1], d[0], d[1], DOOR_TOUCH) || near(w[2], w[3], d[0], d[1], DOOR_TOUCH)) &&
      walls.some((w) => near(w[0], w[1], d[2], d[3], DOOR_TOUCH) || near(w[2], w[3], d[2], d[3], DOOR_TOUCH)));
    const subrooms = [];
    const obstacles = [];
    const rooms = [];
    for (const room of root.getElementsByTagName('room')) {
      const caption = room.getAttribute('caption') || 'room ' + (room.getAttribute('id') || '-1');
      let first = null;
      for (const sub of room.children) {
        if (sub.tagName !== 'subroom') continue;
        const walls = wallsOf(sub);
        const s = { walls, stair: sub.getAttribute('class') === 'stair', label: null };
        s.outline = walls.concat(touching(walls));
        s.polygon = chain(s.outline);
        subrooms.push(s);
        if (!first && s.polygon) first = s;
        for (const o of sub.children) {
          if (o.tagName !== 'obstacle') continue;
          const ow = wallsOf(o);
          const poly = chain(ow);
          const c = poly ? poly.reduce((a, p) => [a[0] + p[0] / poly.length, a[1] + p[1] / poly.length], [0, 0]) : null;
          obstacles.push({ walls: ow, polygon: poly,
                           label: c ? { x: c[0], y: c[1], text: o.getAttribute('caption') || '' } : null });
        }
      }
      if (first) {
        const p = first.polygon;
        rooms.push({ caption, x: p.reduce((a, q) => a + q[0], 0) / p.length, y: p.reduce((a, q) => a + q[1], 0) / p.length });
      }
    }
    let exits = doors.filter((d) => d.exit);
    exits.forEach((d, i) => { d.colour = EXIT_COLOURS[i % EXIT_COLOURS.length]; });
    const all = subrooms.flatMap((s) => s.walls).concat(obstacles.flatMap((o) => o.walls), doors.map((d) => d.seg));
    const xs = all.flatMap((s) => [s[0], s[2]]);
    const ys = all.flatMap((s) => [s[1], s[3]]);
    const bounds = xs.length ? { minX: Math.min(...xs), maxX: Math.max(...xs), minY: Math.min(...ys), maxY: Math.max(...ys) }
                             : { minX: 0, maxX: 1000, minY: 0, maxY: 1000 };
    return { subrooms, obstacles, doors, exits, bounds, rooms, preview: true };
  }

  // ---- blocks ---------------------------------------------------------------------------------

  function onHeader(element) {
    const number = (name, parse) => {
      const e = element.getElementsByTagName(name)[0];
      return e ? parse(e.textContent) : NaN;
    };
    run = emptyRun();
    run.header = { agents: number('agents', parseInt), seed: number('seed', parseInt),
                   frameRate: number('frameRate', parseFloat) };
    if (!(run.header.frameRate > 0)) run.header.frameRate = 1;
    // A building of several floors lists their elevations (cm); the agents then carry zPos.
    const floors = element.getElementsByTagName('floors')[0];
    run.header.floors = floors ? floors.textContent.trim().split(/\s+/).map(parseFloat).filter((z) => !isNaN(z)) : [];
    setFloors(run.header.floors);
    current = 0;
    carry = 0;
    follow = source === 'live';
  }

  // The floor selector: shown only for buildings of several floors (elevations in cm).
  function setFloors(floors) {
    const select = $('floor');
    while (select.options.length > 1) select.remove(1);
    for (const z of floors) {
      const option = document.createElement('option');
      option.value = String(z);
      option.textContent = 'at ' + (z / 100).toFixed(2) + ' m';
      select.appendChild(option);
    }
    select.value = 'all';
    $('floor-box').hidden = floors.length < 2;
  }

  // Agents on the chosen floor: within 1 m of its elevation (people on a stair show on the floors
  // it joins as they come near them); every agent with "all floors".
  function onChosenFloor(agents) {
    const chosen = $('floor').value;
    if (chosen === 'all') return agents;
    const z = parseFloat(chosen);
    return agents.filter((a) => Math.abs(a.z - z) < FLOOR_REACH);
  }

  function onGeometry(element) {
    run.geometry = parseGeometry(element);
    view = null;
  }

  function onFrame(element) {
    const agents = Array.from(element.getElementsByTagName('agent')).map((a) => ({
      id: a.getAttribute('ID'),
      x: parseFloat(a.getAttribute('xPos')), y: parseFloat(a.getAttribute('yPos')),
      a: parseFloat(a.getAttribute('radiusA')), b: parseFloat(a.getAttribute('radiusB')),
      angle: parseFloat(a.getAttribute('ellipseOrientation')),
      color: parseFloat(a.getAttribute('ellipseColor')),
      z: a.hasAttribute('zPos') ? parseFloat(a.getAttribute('zPos')) : 0,
    }));
    run.frames.push({ id: parseInt(element.getAttribute('ID'), 10), agents });
    run.nOfT.push(agents.length);
    countExits(agents);
    if (follow || run.frames.length === 1) current = run.frames.length - 1;
  }

  // People who were in the last frame and are gone in this one left by the nearest exit.
  function countExits(agents) {
    const exits = run.geometry ? run.geometry.exits : [];
    if (run.exitTotals.length !== exits.length) run.exitTotals = exits.map(() => []);
    const totals = run.exitTotals.map((t) => (t.length ? t[t.length - 1] : 0));
    const now = new Map(agents.map((a) => [a.id, a]));
    for (const [id, p] of run.previous) {
      if (now.has(id) || !exits.length) continue;
      let best = 0;
      let bestDistance = Infinity;
      exits.forEach((d, i) => {
        const dist = segmentDistance(p.x, p.y, d.seg);
        if (dist < bestDistance) { bestDistance = dist; best = i; }
      });
      totals[best]++;
    }
    run.exitTotals.forEach((t, i) => t.push(totals[i]));
    run.previous = now;
  }

  function segmentDistance(x, y, s) {
    const [x1, y1, x2, y2] = s;
    const dx = x2 - x1;
    const dy = y2 - y1;
    const l2 = dx * dx + dy * dy;
    const t = l2 > 0 ? Math.max(0, Math.min(1, ((x - x1) * dx + (y - y1) * dy) / l2)) : 0;
    return Math.hypot(x - (x1 + t * dx), y - (y1 + t * dy));
  }

  function onElement(element) {
    switch (element.tagName) {
      case 'header': onHeader(element); break;
      case 'geometry': onGeometry(element); break;
      case 'frame': if (run.header) onFrame(element); break;
      default: break;
    }
  }

  // ---- sources --------------------------------------------------------------------------------

  function startLive() {
    if (!window.EventSource || location.protocol === 'file:') {
      setStatus('open a trajectory file');
      $('live').hidden = true;
      return;
    }
    if (events) events.close();
    source = 'live';
    fileName = '';
    run = emptyRun();
    current = 0;
    follow = true;
    setStatus('waiting for zensim');
    events = new EventSource('events');
    events.onmessage = (e) => {
      const block = JSON.parse(e.data);
      if (block.kind === 'note') {
        // From the viewer server: frames dropped from its replay, a second stream refused.
        $('note').textContent = block.text;
        $('note').hidden = false;
        return;
      }
      if (block.kind === 'footer') {
        run.finished = true;
      } else {
        const doc = new DOMParser().parseFromString('<block>' + block.text + '</block>', 'application/xml');
        const element = doc.documentElement.firstElementChild;
        if (!doc.getElementsByTagName('parsererror').length && element) onElement(element);
      }
      setStatus(run.finished ? 'run finished' : 'receiving frame ' + lastFrameId());
      redraw = true;
    };
    events.onerror = () => { if (!run.finished) setStatus('waiting for zenview'); };
  }

  function openFile(file) {
    if (!file) return;
    const reader = new FileReader();
    reader.onload = () => loadText(String(reader.result), file.name);
    reader.onerror = () => setStatus('cannot read ' + file.name, true);
    reader.readAsText(file);
  }

  function loadText(text, name) {
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    if (!doc.getElementsByTagName('parsererror').length && doc.documentElement &&
        doc.documentElement.tagName === 'geometry') {
      // A geometry file alone: its plan, without pedestrians.
      if (events) { events.close(); events = null; }
      source = 'file';
      fileName = name;
      run = emptyRun();
      run.geometry = parseGeometryFile(doc.documentElement);
      run.finished = true;
      current = 0;
      follow = false;
      view = null;
      setPlaying(false);
      setStatus('geometry preview: ' + run.geometry.rooms.length + ' rooms, ' + run.geometry.doors.length + ' doors');
      redraw = true;
      return;
    }
    if (doc.getElementsByTagName('parsererror').length || !doc.documentElement ||
        doc.documentElement.tagName !== 'trajectoriesDataset') {
      setStatus(name + ' is neither a trajectory file nor a geometry file', true);
      return;
    }
    if (events) { events.close(); events = null; }
    source = 'file';
    fileName = name;
    for (const element of doc.documentElement.children) onElement(element);
    run.finished = true;
    current = 0;
    follow = false;
    setPlaying(false);
    setStatus(run.frames.length + ' frames');
    redraw = true;
  }

  function setStatus(text, error) {
    $('source').textContent = source === 'file' ? 'file: ' + fileName : source === 'live' ? 'live' : '';
    $('status').textContent = text;
    $('status').className = error ? 'error' : '';
  }

  const lastFrameId = () => (run.frames.length ? run.frames[run.frames.length - 1].id : NaN);

  // ---- drawing --------------------------------------------------------------------------------

  function sizeCanvas(canvas) {
    const r = canvas.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(r.width * ratio));
    const h = Math.max(1, Math.round(r.height * ratio));
    if (canvas.width !== w || canvas.height !== h) { canvas.width = w; canvas.height = h; }
    const ctx = canvas.getContext('2d');
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    return { ctx, w: r.width, h: r.height };
  }

  function fit(w, h) {
    const b = run.geometry.bounds;
    const margin = 30;
    const scale = Math.min((w - 2 * margin) / Math.max(b.maxX - b.minX, 1), (h - 2 * margin) / Math.max(b.maxY - b.minY, 1));
    view = { scale, ox: (w - scale * (b.maxX + b.minX)) / 2, oy: (h + scale * (b.maxY + b.minY)) / 2 };
  }

  const sx = (x) => view.ox + x * view.scale;
  const sy = (y) => view.oy - y * view.scale;

  function polygonPath(ctx, poly) {
    ctx.beginPath();
    poly.forEach(([x, y], i) => (i ? ctx.lineTo(sx(x), sy(y)) : ctx.moveTo(sx(x), sy(y))));
    ctx.closePath();
  }

  function segments(ctx, list) {
    ctx.beginPath();
    for (const s of list) { ctx.moveTo(sx(s[0]), sy(s[1])); ctx.lineTo(sx(s[2]), sy(s[3])); }
    ctx.stroke();
  }

  const speedColour = (c) => 'hsl(' + (120 * Math.max(0, Math.min(1, c / 255))).toFixed(0) + ',80%,45%)';

  function drawPlan() {
    const { ctx, w, h } = sizeCanvas(plan);
    ctx.clearRect(0, 0, w, h);
    $('drop-hint').hidden = !!run.geometry;
    if (!run.geometry) return;
    if (!view) fit(w, h);
    const g = run.geometry;

    for (const s of g.subrooms) {
      if (!s.polygon) continue;
      polygonPath(ctx, s.polygon);
      ctx.fillStyle = s.stair ? '#e9e3d3' : '#ffffff';
      ctx.fill();
    }
    for (const o of g.obstacles) {
      if (!o.polygon) continue;
      polygonPath(ctx, o.polygon);
      ctx.fillStyle = '#9a9a96';
      ctx.fill();
    }

    const frame = run.frames[current];
    const shown = frame ? onChosenFloor(frame.agents) : [];
    if (frame && $('heatmap').checked) {
      const cells = new Map();
      for (const a of shown) {
        const key = Math.floor(a.x / HEAT_CELL) + ',' + Math.floor(a.y / HEAT_CELL);
        cells.set(key, (cells.get(key) || 0) + 1);
      }
      for (const [key, n] of cells) {
        const [i, j] = key.split(',').map(Number);
        const level = Math.min(1, n / HEAT_FULL);
        ctx.fillStyle = 'rgba(' + Math.round(255) + ',' + Math.round(200 * (1 - level)) + ',0,' + (0.25 + 0.5 * level) + ')';
        ctx.fillRect(sx(i * HEAT_CELL), sy((j + 1) * HEAT_CELL), HEAT_CELL * view.scale, HEAT_CELL * view.scale);
      }
    }

    ctx.lineCap = 'round';
    ctx.strokeStyle = '#333';
    ctx.lineWidth = 2;
    segments(ctx, g.subrooms.flatMap((s) => s.walls));
    ctx.strokeStyle = '#555';
    segments(ctx, g.obstacles.flatMap((o) => o.walls));
    for (const d of g.doors) {
      ctx.setLineDash(d.exit ? [] : [6, 4]);
      ctx.strokeStyle = d.exit ? d.colour : d.transition ? '#e0a030' : '#7fb0d8';
      ctx.lineWidth = d.exit ? 4 : 2;
      segments(ctx, [d.seg]);
    }
    ctx.setLineDash([]);

    ctx.fillStyle = '#888';
    ctx.font = '11px system-ui, sans-serif';
    ctx.textAlign = 'center';
    for (const o of g.obstacles) if (o.label) ctx.fillText(o.label.text, sx(o.label.x), sy(o.label.y) + 4);
    if (g.preview) {
      // A geometry preview: every door with its id (and caption), every room's caption.
      for (const d of g.doors) {
        ctx.fillStyle = d.exit ? d.colour : d.transition ? '#b07010' : '#3070a0';
        ctx.fillText(d.label + (d.caption ? ' ' + d.caption : ''), sx((d.seg[0] + d.seg[2]) / 2),
                     sy((d.seg[1] + d.seg[3]) / 2) - 8);
      }
      ctx.fillStyle = '#333';
      ctx.font = 'bold 13px system-ui, sans-serif';
      for (const r of g.rooms) ctx.fillText(r.caption, sx(r.x), sy(r.y));
      ctx.font = '11px system-ui, sans-serif';
    } else {
      for (const d of g.exits) {
        ctx.fillStyle = d.colour;
        ctx.fillText(d.caption, sx((d.seg[0] + d.seg[2]) / 2), sy((d.seg[1] + d.seg[3]) / 2) - 8);
      }
    }

    if (!frame) return;
    ctx.lineWidth = 0.7;
    ctx.strokeStyle = '#222';
    for (const a of shown) {
      ctx.beginPath();
      ctx.ellipse(sx(a.x), sy(a.y), Math.max(a.a * view.scale, 0.5), Math.max(a.b * view.scale, 0.5),
                  -a.angle * Math.PI / 180, 0, 2 * Math.PI);
      ctx.fillStyle = speedColour(a.color);
      ctx.fill();
      ctx.stroke();
    }
  }

  function niceMax(v) {
    if (!(v > 0)) return 1;
    const p = Math.pow(10, Math.floor(Math.log10(v)));
    return [1, 2, 2.5, 5, 10].map((m) => m * p).find((m) => m >= v);
  }

  // Line plot over the frame times, with the time shown marked.
  function drawPlot(canvas, series) {
    const { ctx, w, h } = sizeCanvas(canvas);
    ctx.clearRect(0, 0, w, h);
    const rate = run.header ? run.header.frameRate : 1;
    const times = run.frames.map((f) => f.id / rate);
    const left = 40, right = 10, top = 8, bottom = 24;
    const tMax = niceMax(times.length ? times[times.length - 1] : 1);
    const yMax = niceMax(Math.max(1, ...series.flatMap((s) => s.values)));
    const px = (t) => left + (w - left - right) * t / tMax;
    const py = (v) => h - bottom - (h - top - bottom) * v / yMax;
    ctx.strokeStyle = '#ccc';
    ctx.fillStyle = '#666';
    ctx.lineWidth = 1;
    ctx.font = '11px system-ui, sans-serif';
    for (let i = 0; i <= 4; i++) {
      const v = yMax * i / 4;
      ctx.beginPath(); ctx.moveTo(left, py(v)); ctx.lineTo(w - right, py(v)); ctx.stroke();
      ctx.textAlign = 'right'; ctx.fillText(String(+v.toFixed(1)), left - 4, py(v) + 4);
      const t = tMax * i / 4;
      ctx.textAlign = 'center'; ctx.fillText(+t.toFixed(1) + (i === 4 ? ' s' : ''), px(t), h - 8);
    }
    for (const s of series) {
      ctx.strokeStyle = s.colour;
      ctx.lineWidth = 2;
      ctx.beginPath();
      s.values.forEach((v, i) => (i ? ctx.lineTo(px(times[i]), py(v)) : ctx.moveTo(px(times[i]), py(v))));
      ctx.stroke();
    }
    if (run.frames[current]) {
      ctx.strokeStyle = '#444';
      ctx.setLineDash([3, 3]);
      ctx.beginPath(); ctx.moveTo(px(times[current]), top); ctx.lineTo(px(times[current]), h - bottom); ctx.stroke();
      ctx.setLineDash([]);
    }
  }

  function drawPanels() {
    const f = run.frames[current];
    const rate = run.header ? run.header.frameRate : 1;
    $('frame-number').textContent = f ? f.id : '–';
    $('last-frame').textContent = run.frames.length ? lastFrameId() : '–';
    $('time').textContent = f ? (f.id / rate).toFixed(2) : '–';
    $('frame-agents').textContent = f ? f.agents.length : '–';
    $('agent-count').textContent = run.header ? run.header.agents : '–';
    const slider = $('slider');
    slider.max = Math.max(0, run.frames.length - 1);
    if (Number(slider.value) !== current) slider.value = current;
    $('play').textContent = playing ? 'Pause' : 'Play';

    drawPlot(plotN, [{ values: run.nOfT, colour: '#333' }]);
    const exits = run.geometry ? run.geometry.exits : [];
    drawPlot(plotExits, exits.map((d, i) => ({ values: run.exitTotals[i] || [], colour: d.colour })));
    const legend = exits.map((d, i) => {
      const t = run.exitTotals[i] || [];
      const now = t.length ? t[Math.min(current, t.length - 1)] : 0;
      return '<div><i style="background:' + d.colour + '"></i><span class="exit-name"></span> <b>' + now + '</b></div>';
    }).join('');
    const box = $('exit-legend');
    if (box.dataset.html !== legend) {
      box.innerHTML = legend;
      box.dataset.html = legend;
      box.querySelectorAll('.exit-name').forEach((e, i) => { e.textContent = exits[i].caption || 'exit ' + exits[i].id; });
    }
  }

  // ---- playback and input ---------------------------------------------------------------------

  function setPlaying(on) {
    playing = on && run.frames.length > 0;
    if (playing && current >= run.frames.length - 1 && (source !== 'live' || run.finished)) current = 0;
    lastTick = null;
    carry = 0;
    redraw = true;
  }

  function tick(now) {
    if (playing && lastTick !== null && run.header) {
      carry += (now - lastTick) / 1000 * Number($('speed').value) * run.header.frameRate;
      const steps = Math.floor(carry);
      carry -= steps;
      if (steps > 0) {
        current = Math.min(current + steps, run.frames.length - 1);
        redraw = true;
        if (current === run.frames.length - 1) {
          if (source === 'live' && !run.finished) follow = true;
          else setPlaying(false);
        }
      }
    }
    lastTick = now;
    if (redraw) {
      redraw = false;
      drawPlan();
      drawPanels();
    }
    requestAnimationFrame(tick);
  }

  $('play').onclick = () => setPlaying(!playing);
  $('slider').oninput = (e) => {
    current = Number(e.target.value);
    follow = source === 'live' && current === run.frames.length - 1;
    redraw = true;
  };
  $('heatmap').onchange = () => { redraw = true; };
  $('floor').onchange = () => { redraw = true; };
  $('fit').onclick = () => { view = null; redraw = true; };
  $('live').onclick = startLive;
  $('file').onchange = (e) => openFile(e.target.files[0]);
  window.addEventListener('resize', () => { view = null; redraw = true; });

  let drag = null;
  plan.addEventListener('mousedown', (e) => { drag = { x: e.clientX, y: e.clientY }; plan.classList.add('dragging'); });
  window.addEventListener('mouseup', () => { drag = null; plan.classList.remove('dragging'); });
  window.addEventListener('mousemove', (e) => {
    if (!drag || !view) return;
    view.ox += e.clientX - drag.x;
    view.oy += e.clientY - drag.y;
    drag = { x: e.clientX, y: e.clientY };
    redraw = true;
  });
  plan.addEventListener('wheel', (e) => {
    if (!view) return;
    e.preventDefault();
    const r = plan.getBoundingClientRect();
    const mx = e.clientX - r.left;
    const my = e.clientY - r.top;
    const k = Math.exp(-e.deltaY * 0.0015);
    view.ox = mx - (mx - view.ox) * k;
    view.oy = my - (my - view.oy) * k;
    view.scale *= k;
    redraw = true;
  }, { passive: false });

  document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dragover'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragover'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dragover');
    openFile(e.dataTransfer.files[0]);
  });

  // What the page shows, for scripts and tests.
  window.zenview = {
    summary: () => ({
      source, fileName, finished: run.finished,
      agents: run.header ? run.header.agents : null,
      frames: run.frames.length,
      lastFrame: run.frames.length ? lastFrameId() : null,
      frameIds: run.frames.map((f) => f.id),
      nOfT: run.nOfT.slice(),
      exits: run.geometry ? run.geometry.exits.map((d, i) => ({
        caption: d.caption, total: (run.exitTotals[i] || []).slice(-1)[0] || 0 })) : [],
      subrooms: run.geometry ? run.geometry.subrooms.length : 0,
      preview: !!(run.geometry && run.geometry.preview),
      doors: run.geometry ? run.geometry.doors.map((d) => d.label || d.id) : [],
      rooms: run.geometry && run.geometry.rooms ? run.geometry.rooms.map((r) => r.caption) : [],
      obstacles: run.geometry ? run.geometry.obstacles.length : 0,
      current,
      floors: run.header ? run.header.floors.slice() : [],
      floorSelector: !$('floor-box').hidden,
      // the agents of the frame shown that are drawn (on the chosen floor)
      shown: run.frames[current] ? onChosenFloor(run.frames[current].agents).map((a) => a.id) : [],
    }),
    show: (index) => { current = Math.max(0, Math.min(index, run.frames.length - 1)); follow = false; redraw = true; },
    loadText,
  };

  startLive();
  requestAnimationFrame(tick);
})();
