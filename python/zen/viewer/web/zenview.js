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
  let follow = true;        // live: show each new frame as it arrives ("as fast as received")
  let autoplay = false;     // live: start playing with the first frame
  let carry = 0;            // fraction of a frame owed to playback
  let lastTick = null;
  let view = null;          // {scale: px per cm, ox, oy}
  let redraw = true;
  let pointer = null;       // mouse position over the plan, css px
  let recorder = null;      // MediaRecorder while a video is recorded
  let scaleBar = null;      // {metres, pixels} of the bar drawn last
  let legends = [];         // titles of the legends drawn last

  function emptyRun() {
    return {
      header: null,         // {agents, seed, frameRate}
      geometry: null,
      frames: [],           // {id, agents: [{id, x, y, a, b, angle, color}]}
      nOfT: [],             // agents in each frame
      exitTotals: [],       // per exit: people through it up to each frame
      previous: new Map(),  // agent id -> position in the last frame
      afterLast: [],        // per exit: people who left after the last frame (from the footer)
      runEnd: null,         // {time, agents} of the footer
      period: 1,            // s between two frames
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
    let room = -1;
    for (const item of items) {
      if (item.type === 'door') { afterDoor = true; continue; }
      const numbered = item.label && /^-?\d+$/.test(item.label.text.trim());
      const inLast = last && item.walls.length && item.walls.every((w) =>
        insideSegments((w[0] + w[2]) / 2, (w[1] + w[3]) / 2, last.outline));
      if (!afterDoor && last && !item.stair && (!numbered || inLast)) {
        obstacles.push({ walls: item.walls, label: item.label, polygon: chain(item.walls) });
      } else {
        // Subrooms are numbered from 0 in each room: a 0 starts the next room.
        if (!numbered || item.label.text.trim() === '0' || room < 0) room++;
        const sub = { walls: item.walls, label: item.label, stair: item.stair, room,
                      index: numbered ? parseInt(item.label.text, 10) : 0 };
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
      // The side away from the building, for labels that stay clear of the crowd.
      d.out = walkable(mx + nx, my + ny) ? [-nx / 15, -ny / 15] : [nx / 15, ny / 15];
    }
    let exits = doors.filter((d) => d.exit);
    if (!exits.length) exits = doors.filter((d) => d.transition);
    exits.forEach((d, i) => { d.exit = true; d.colour = EXIT_COLOURS[i % EXIT_COLOURS.length]; });

    const all = subrooms.flatMap((s) => s.walls).concat(obstacles.flatMap((o) => o.walls), doors.map((d) => d.seg));
    const xs = all.flatMap((s) => [s[0], s[2]]);
    const ys = all.flatMap((s) => [s[1], s[3]]);
    const bounds = xs.length ? { minX: Math.min(...xs), maxX: Math.max(...xs), minY: Math.min(...ys), maxY: Math.max(...ys) }
                             : { minX: 0, maxX: 1000, minY: 0, maxY: 1000 };
    const locate = (x, y) => subrooms.find((s) => s.polygon && insideSegments(x, y, s.outline)) || null;
    return { subrooms, obstacles, doors, exits, bounds, locate };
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
                   frameRate: number('frameRate', parseFloat), timeStep: number('timeStep', parseFloat),
                   frameInterval: number('frameInterval', parseInt) };
    if (!(run.header.frameRate > 0)) run.header.frameRate = 1;
    // A header that states the time step and the frame interval gives the frame period itself.
    run.period = run.header.timeStep > 0 && run.header.frameInterval >= 1
      ? run.header.timeStep * run.header.frameInterval : 1 / run.header.frameRate;
    // A building of several floors lists their elevations (cm); the agents then carry zPos.
    const floors = element.getElementsByTagName('floors')[0];
    run.header.floors = floors ? floors.textContent.trim().split(/\s+/).map(parseFloat).filter((z) => !isNaN(z)) : [];
    setFloors(run.header.floors);
    current = 0;
    carry = 0;
    follow = source === 'live' && $('speed').value === 'asap';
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
    run.frames.push({ id: parseInt(element.getAttribute('ID'), 10), agents, byId: new Map(agents.map((a) => [a.id, a])) });
    run.nOfT.push(agents.length);
    countExits(agents);
    if (follow || run.frames.length === 1) current = run.frames.length - 1;
    if (source === 'live' && autoplay && !playing) setPlaying(true);
  }

  // The footer: when the run ended and who was still inside. Those of the last frame who are not
  // inside any more left after it: the ones nearest to an exit, each through its nearest exit.
  function onRunEnd(element) {
    run.runEnd = { time: parseFloat(element.getAttribute('time')), agents: parseInt(element.getAttribute('agents'), 10) };
    const exits = run.geometry ? run.geometry.exits : [];
    run.afterLast = exits.map(() => 0);
    const last = run.frames[run.frames.length - 1];
    if (!last || !exits.length || !(run.runEnd.agents >= 0)) return;
    const nearest = last.agents.map((a) => {
      let best = 0;
      let bestDistance = Infinity;
      exits.forEach((d, i) => {
        const dist = segmentDistance(a.x, a.y, d.seg);
        if (dist < bestDistance) { bestDistance = dist; best = i; }
      });
      return { exit: best, distance: bestDistance };
    }).sort((p, q) => p.distance - q.distance);
    nearest.slice(0, Math.max(0, last.agents.length - run.runEnd.agents)).forEach((n) => { run.afterLast[n.exit]++; });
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
      case 'runEnd': if (run.header) onRunEnd(element); break;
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
    follow = $('speed').value === 'asap';
    autoplay = true;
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
        if (block.text && block.text.trim()) {
          const doc = new DOMParser().parseFromString('<block>' + block.text + '</block>', 'application/xml');
          const element = doc.documentElement.firstElementChild;
          if (!doc.getElementsByTagName('parsererror').length && element) onElement(element);
        }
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

  // The run's geometry file gives the captions of the rooms and subrooms (the trajectory has only
  // their positions): rooms and subrooms in file order.
  let captions = null;      // {name, rooms: [{caption, subrooms: [caption]}]}

  function loadCaptions(root, name) {
    captions = { name, rooms: Array.from(root.getElementsByTagName('room')).map((room) => ({
      caption: room.getAttribute('caption') || '',
      subrooms: Array.from(room.getElementsByTagName('subroom')).map((sub) => sub.getAttribute('caption') || ''),
    })) };
    setStatus('room names from ' + name);
    redraw = true;
  }

  function roomName(sub) {
    const room = captions && captions.rooms[sub.room];
    if (!room) return 'room ' + sub.room + ' / subroom ' + sub.index;
    const own = room.subrooms[sub.index];
    return (room.caption || 'room ' + sub.room) + (room.subrooms.length > 1 ? ' / ' + (own || 'subroom ' + sub.index) : '');
  }

  // Reads the chosen files, then loads the trajectory files before the geometry files, so a
  // geometry file given with a trajectory names its rooms.
  function openFiles(files) {
    const list = Array.from(files || []);
    Promise.all(list.map((file) => file.text().then((text) => ({ text, name: file.name }),
                                                   () => ({ text: null, name: file.name })))).then((read) => {
      const trajectoryFirst = (r) => (r.text && r.text.includes('<trajectoriesDataset') ? 0 : 1);
      read.sort((p, q) => trajectoryFirst(p) - trajectoryFirst(q));
      for (const r of read) {
        if (r.text === null) setStatus('cannot read ' + r.name, true);
        else loadText(r.text, r.name);
      }
    });
  }

  function loadText(text, name) {
    const doc = new DOMParser().parseFromString(text, 'application/xml');
    if (!doc.getElementsByTagName('parsererror').length && doc.documentElement &&
        doc.documentElement.tagName === 'geometry') {
      // With a trajectory loaded: the captions of its rooms. Alone: its plan, without pedestrians.
      if (run.frames.length && run.geometry && !run.geometry.preview) {
        loadCaptions(doc.documentElement, name);
        return;
      }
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
    autoplay = false;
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
    // Room beside the building for the exit names, which stand outside it.
    const margin = 40;
    const side = 150;
    const scale = Math.min((w - 2 * side) / Math.max(b.maxX - b.minX, 1), (h - 2 * margin) / Math.max(b.maxY - b.minY, 1));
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
        ctx.fillStyle = heatColour(n);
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

    if (frame && $('trails').checked) drawTrails(ctx);

    if (frame) {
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

    // Names after the people, on a white ground, so the crowd never hides them.
    ctx.font = '11px system-ui, sans-serif';
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    if (g.preview) {
      // A geometry preview: every door with its id (and caption), every room's caption.
      for (const o of g.obstacles) if (o.label) haloText(ctx, o.label.text, sx(o.label.x), sy(o.label.y), '#666');
      for (const d of g.doors) {
        haloText(ctx, d.label + (d.caption ? ' ' + d.caption : ''), sx((d.seg[0] + d.seg[2]) / 2),
                 sy((d.seg[1] + d.seg[3]) / 2) - 8, d.exit ? d.colour : d.transition ? '#b07010' : '#3070a0');
      }
      ctx.font = 'bold 13px system-ui, sans-serif';
      for (const r of g.rooms) haloText(ctx, r.caption, sx(r.x), sy(r.y), '#333');
    } else if ($('labels').checked) {
      for (const o of g.obstacles) if (o.label) haloText(ctx, o.label.text, sx(o.label.x), sy(o.label.y), '#666');
      for (const sub of g.subrooms) {
        if (sub.label) haloText(ctx, roomName(sub), sx(sub.label.x), sy(sub.label.y), '#777');
      }
      for (const d of g.doors) {
        if (d.exit) continue;
        const name = 'door ' + d.id + (d.caption && !/^\d+_\d+$/.test(d.caption) ? ': ' + d.caption : '');
        haloText(ctx, name, sx((d.seg[0] + d.seg[2]) / 2), sy((d.seg[1] + d.seg[3]) / 2) - 10, d.transition ? '#a86d00' : '#3c76a8');
      }
    }
    for (const d of g.preview ? [] : g.exits) {
      const mx = sx((d.seg[0] + d.seg[2]) / 2);
      const my = sy((d.seg[1] + d.seg[3]) / 2);
      const out = d.out || [0, 1];
      ctx.font = 'bold 12px system-ui, sans-serif';
      const text = ($('labels').checked ? 'door ' + d.id + ': ' : '') + d.caption;
      const tw = ctx.measureText(text).width;
      // Outside the building, beyond the door: the side without walkable area.
      const x = mx + out[0] * (tw / 2 + 10);
      const y = my - out[1] * 16;
      haloText(ctx, text, x, y, d.colour);
    }
    ctx.textBaseline = 'alphabetic';
    drawScaleBar(ctx, w, h);
    drawLegends(ctx, h);
  }

  function haloText(ctx, text, x, y, colour) {
    ctx.lineWidth = 3;
    ctx.strokeStyle = 'rgba(255,255,255,0.9)';
    ctx.strokeText(text, x, y);
    ctx.fillStyle = colour;
    ctx.fillText(text, x, y);
  }

  const heatColour = (n) => {
    const level = Math.min(1, n / HEAT_FULL);
    return 'rgba(255,' + Math.round(200 * (1 - level)) + ',0,' + (0.25 + 0.5 * level) + ')';
  };

  // The paths of the agents shown over the last N seconds.
  function drawTrails(ctx) {
    const seconds = Math.max(0, Number($('trail-seconds').value) || 0);
    const back = Math.min(current, Math.round(seconds / run.period));
    const frame = run.frames[current];
    ctx.lineWidth = 1.2;
    ctx.strokeStyle = 'rgba(60,60,160,0.45)';
    for (const a of onChosenFloor(frame.agents)) {
      ctx.beginPath();
      ctx.moveTo(sx(a.x), sy(a.y));
      for (let k = current - 1; k >= current - back; k--) {
        const p = run.frames[k].byId.get(a.id);
        if (!p) break;
        ctx.lineTo(sx(p.x), sy(p.y));
      }
      ctx.stroke();
    }
  }

  // A bar of a round length, about 120 px long, at the bottom right.
  function drawScaleBar(ctx, w, h) {
    const metresPerPx = 1 / (view.scale * 100);
    const target = 120 * metresPerPx;
    const p = Math.pow(10, Math.floor(Math.log10(target)));
    const metres = [1, 2, 5, 10].map((m) => m * p).filter((m) => m <= target).pop() || p;
    const pixels = metres / metresPerPx;
    const x = w - 20 - pixels;
    const y = h - 22;
    ctx.fillStyle = 'rgba(255,255,255,0.85)';
    ctx.fillRect(x - 8, y - 18, pixels + 16, 30);
    ctx.strokeStyle = '#222';
    ctx.lineWidth = 2;
    ctx.beginPath();
    ctx.moveTo(x, y - 5); ctx.lineTo(x, y); ctx.lineTo(x + pixels, y); ctx.lineTo(x + pixels, y - 5);
    ctx.stroke();
    ctx.fillStyle = '#222';
    ctx.font = '12px system-ui, sans-serif';
    ctx.textAlign = 'center';
    ctx.fillText((+metres.toPrecision(3)) + ' m', x + pixels / 2, y - 6);
    scaleBar = { metres, pixels };
  }

  // Colour legends at the bottom left: speed always, density with the density map.
  function drawLegends(ctx, h) {
    legends = [];
    const boxes = [{ title: 'speed / desired speed', stops: [0, 0.5, 1].map((v) => [v, speedColour(v * 255)]), ticks: ['0', '0.5', '1'] }];
    if ($('heatmap').checked) {
      boxes.push({ title: 'density [persons/m²], 1 m cells', stops: [0, 0.5, 1].map((v) => [v, heatColour(v * HEAT_FULL)]),
                   ticks: ['0', String(HEAT_FULL / 2), '≥ ' + HEAT_FULL] });
    }
    let y = h - 12 - boxes.length * 44;
    ctx.font = '11px system-ui, sans-serif';
    for (const b of boxes) {
      ctx.fillStyle = 'rgba(255,255,255,0.85)';
      ctx.fillRect(10, y, 180, 40);
      const grad = ctx.createLinearGradient(18, 0, 178, 0);
      b.stops.forEach(([v, c]) => grad.addColorStop(v, c));
      ctx.fillStyle = grad;
      ctx.fillRect(18, y + 17, 160, 8);
      ctx.fillStyle = '#222';
      ctx.textAlign = 'left';
      ctx.fillText(b.title, 18, y + 12);
      b.ticks.forEach((t, i) => {
        ctx.textAlign = i === 0 ? 'left' : i === b.ticks.length - 1 ? 'right' : 'center';
        ctx.fillText(t, 18 + 160 * i / (b.ticks.length - 1), y + 36);
      });
      legends.push(b.title);
      y += 44;
    }
  }

  // A round tick step (1, 2 or 5 times a power of ten) giving at most about five intervals up to v.
  function niceStep(v) {
    if (!(v > 0)) return 1;
    const raw = v / 5;
    const p = Math.pow(10, Math.floor(Math.log10(raw)));
    return [1, 2, 5, 10].map((m) => m * p).find((m) => m >= raw);
  }

  const frameTime = (f) => f.id * run.period;

  // Line plot over the frame times, with the time shown marked; axis titles with units.
  function drawPlot(canvas, series, yTitle, extra) {
    const { ctx, w, h } = sizeCanvas(canvas);
    ctx.clearRect(0, 0, w, h);
    const times = run.frames.map(frameTime);
    const left = 46, right = 10, top = 8, bottom = 34;
    const end = Math.max(times.length ? times[times.length - 1] : 1, run.runEnd ? run.runEnd.time : 0, 1e-9);
    const tStep = niceStep(end);
    const tMax = Math.ceil(end / tStep - 1e-9) * tStep;
    const highest = Math.max(1, ...series.flatMap((s) => s.values), ...(extra || []));
    const yStep = Math.max(1, niceStep(highest));
    const yMax = Math.ceil(highest / yStep - 1e-9) * yStep;
    const px = (t) => left + (w - left - right) * t / tMax;
    const py = (v) => h - bottom - (h - top - bottom) * v / yMax;
    ctx.strokeStyle = '#ccc';
    ctx.fillStyle = '#666';
    ctx.lineWidth = 1;
    ctx.font = '11px system-ui, sans-serif';
    for (let v = 0; v <= yMax + 1e-9; v += yStep) {
      ctx.beginPath(); ctx.moveTo(left, py(v)); ctx.lineTo(w - right, py(v)); ctx.stroke();
      ctx.textAlign = 'right'; ctx.fillText(String(+v.toPrecision(6)), left - 4, py(v) + 4);
    }
    for (let t = 0; t <= tMax + 1e-9; t += tStep) {
      ctx.beginPath(); ctx.moveTo(px(t), h - bottom); ctx.lineTo(px(t), h - bottom + 4); ctx.stroke();
      ctx.textAlign = 'center'; ctx.fillText(String(+t.toPrecision(6)), px(t), h - bottom + 15);
    }
    ctx.fillStyle = '#333';
    ctx.textAlign = 'center';
    ctx.fillText('time [s]', left + (w - left - right) / 2, h - 4);
    ctx.save();
    ctx.translate(11, top + (h - top - bottom) / 2);
    ctx.rotate(-Math.PI / 2);
    ctx.fillText(yTitle, 0, 0);
    ctx.restore();
    for (const s of series) {
      ctx.strokeStyle = s.colour;
      ctx.lineWidth = 2;
      ctx.beginPath();
      s.values.forEach((v, i) => (i ? ctx.lineTo(px(times[i]), py(v)) : ctx.moveTo(px(times[i]), py(v))));
      if (s.end !== undefined && run.runEnd && s.values.length) {
        ctx.lineTo(px(run.runEnd.time), py(s.values[s.values.length - 1]));
        ctx.lineTo(px(run.runEnd.time), py(s.end));
      }
      ctx.stroke();
    }
    if (run.frames[current]) {
      ctx.strokeStyle = '#444';
      ctx.setLineDash([3, 3]);
      ctx.beginPath(); ctx.moveTo(px(times[current]), top); ctx.lineTo(px(times[current]), h - bottom); ctx.stroke();
      ctx.setLineDash([]);
    }
  }

  // People through exit i up to the frame shown; at the last frame also those who left after it.
  function exitTotal(i, index) {
    const t = run.exitTotals[i] || [];
    const now = t.length ? t[Math.min(index, t.length - 1)] : 0;
    const atEnd = run.finished && index >= run.frames.length - 1;
    return now + (atEnd && run.afterLast[i] ? run.afterLast[i] : 0);
  }

  const evacuated = () => (run.runEnd && run.header ? run.header.agents - run.runEnd.agents : null);

  function drawPanels() {
    const f = run.frames[current];
    $('frame-number').textContent = f ? f.id : '–';
    $('last-frame').textContent = run.frames.length ? lastFrameId() : '–';
    $('time').textContent = f ? frameTime(f).toFixed(2) : '–';
    $('frame-agents').textContent = f ? f.agents.length : '–';
    $('agent-count').textContent = run.header ? run.header.agents : '–';
    const slider = $('slider');
    slider.max = Math.max(0, run.frames.length - 1);
    if (Number(slider.value) !== current) slider.value = current;
    $('play').textContent = playing ? 'Pause' : 'Play';

    drawPlot(plotN, [{ values: run.nOfT, colour: '#333', end: run.runEnd ? run.runEnd.agents : undefined }],
             'pedestrians inside');
    const exits = run.geometry ? run.geometry.exits : [];
    drawPlot(plotExits, exits.map((d, i) => {
      const values = run.exitTotals[i] || [];
      return { values, colour: d.colour, end: run.runEnd ? (values[values.length - 1] || 0) + (run.afterLast[i] || 0) : undefined };
    }), 'people through the exit', exits.map((d, i) => exitTotal(i, run.frames.length - 1)));
    const legend = exits.map((d, i) => '<div><i style="background:' + d.colour + '"></i><span class="exit-name"></span> <b>' +
      exitTotal(i, current) + '</b></div>').join('');
    const box = $('exit-legend');
    if (box.dataset.html !== legend) {
      box.innerHTML = legend;
      box.dataset.html = legend;
      box.querySelectorAll('.exit-name').forEach((e, i) => { e.textContent = exits[i].caption || 'exit ' + exits[i].id; });
    }
    const gone = evacuated();
    $('evacuated').textContent = gone === null ? '' :
      'run ended at t = ' + run.runEnd.time.toFixed(2) + ' s: ' + gone + ' of ' + run.header.agents + ' left the building' +
      (run.runEnd.agents ? ', ' + run.runEnd.agents + ' still inside' : '');
    drawHover();
  }

  // ---- pedestrian under the mouse -------------------------------------------------------------

  function agentAt(px, py) {
    const f = run.frames[current];
    if (!f || !view) return null;
    let best = null;
    let bestDistance = Infinity;
    for (const a of onChosenFloor(f.agents)) {
      const d = Math.hypot(sx(a.x) - px, sy(a.y) - py);
      if (d < bestDistance && d <= Math.max(6, a.a * view.scale)) { best = a; bestDistance = d; }
    }
    return best;
  }

  // Speed from the frames before and after (m/s).
  function speedOf(id) {
    const here = run.frames[current].byId.get(id);
    const before = current > 0 ? run.frames[current - 1].byId.get(id) : null;
    const after = current + 1 < run.frames.length ? run.frames[current + 1].byId.get(id) : null;
    const from = before || here;
    const to = after || here;
    const frames = (before ? 1 : 0) + (after ? 1 : 0);
    return frames ? Math.hypot(to.x - from.x, to.y - from.y) / 100 / (frames * run.period) : null;
  }

  function hoverText(a) {
    const speed = speedOf(a.id);
    const sub = run.geometry ? run.geometry.locate(a.x, a.y) : null;
    return 'pedestrian ' + a.id + '\n' +
      'speed ' + (speed === null ? '–' : speed.toFixed(2) + ' m/s') + ' (' + Math.round(100 * a.color / 255) + ' % of desired)\n' +
      (sub ? roomName(sub) : 'outside the subrooms') + '\n' +
      (run.header && run.header.floors.length > 1 ? 'elevation ' + (a.z / 100).toFixed(2) + ' m\n' : '') +
      'target door: not in the trajectory file';
  }

  function drawHover() {
    const box = $('hover');
    const a = pointer ? agentAt(pointer.x, pointer.y) : null;
    if (!a) { box.hidden = true; return; }
    box.textContent = hoverText(a);
    box.hidden = false;
    box.style.left = (pointer.x + 14) + 'px';
    box.style.top = (pointer.y + 14) + 'px';
  }

  // ---- export ---------------------------------------------------------------------------------

  function download(blob, name) {
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  const baseName = () => (fileName ? fileName.replace(/\.xml$/i, '') : source === 'live' ? 'zenview-live' : 'zenview');

  function savePng() {
    drawPlan();
    const f = run.frames[current];
    plan.toBlob((blob) => { if (blob) download(blob, baseName() + '-frame-' + (f ? f.id : 0) + '.png'); }, 'image/png');
  }

  function toggleRecording() {
    if (recorder) { recorder.stop(); return; }
    if (!window.MediaRecorder || !plan.captureStream) { setStatus('this browser cannot record video', true); return; }
    const type = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm'].find((t) => MediaRecorder.isTypeSupported(t));
    const chunks = [];
    recorder = new MediaRecorder(plan.captureStream(25), type ? { mimeType: type } : undefined);
    recorder.ondataavailable = (e) => { if (e.data && e.data.size) chunks.push(e.data); };
    recorder.onstop = () => {
      recorder = null;
      $('record').textContent = 'Record video';
      download(new Blob(chunks, { type: 'video/webm' }), baseName() + '.webm');
    };
    recorder.start(250);
    $('record').textContent = 'Stop recording';
  }

  // ---- playback and input ---------------------------------------------------------------------

  function setPlaying(on) {
    playing = on && run.frames.length > 0;
    if (playing && current >= run.frames.length - 1 && (source !== 'live' || run.finished)) current = 0;
    lastTick = null;
    carry = 0;
    redraw = true;
  }

  // Live frames are buffered and played at the chosen speed (1x: real time), or shown as they
  // arrive with "as fast as received".
  function tick(now) {
    const asap = $('speed').value === 'asap';
    if (playing && lastTick !== null && run.header) {
      if (asap) {
        if (current !== run.frames.length - 1) { current = run.frames.length - 1; redraw = true; }
        if (source !== 'live' || run.finished) setPlaying(false);
      } else {
        carry += (now - lastTick) / 1000 * Number($('speed').value) / run.period;
        const steps = Math.floor(carry);
        carry -= steps;
        if (steps > 0) {
          current = Math.min(current + steps, run.frames.length - 1);
          redraw = true;
        }
        if (current === run.frames.length - 1) {
          carry = 0;   // waiting for the stream: no jump when the next frames arrive
          if (source !== 'live' || run.finished) setPlaying(false);
        }
      }
    }
    lastTick = now;
    if (redraw || recorder) {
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
  for (const id of ['labels', 'trails', 'trail-seconds', 'floor']) $(id).onchange = () => { redraw = true; };
  $('speed').onchange = () => {
    follow = source === 'live' && $('speed').value === 'asap';
    if (source === 'live' && !run.finished && run.frames.length) setPlaying(true);
    redraw = true;
  };
  $('save-png').onclick = savePng;
  $('record').onclick = toggleRecording;
  plan.addEventListener('mousemove', (e) => {
    const r = plan.getBoundingClientRect();
    pointer = { x: e.clientX - r.left, y: e.clientY - r.top };
    drawHover();
  });
  plan.addEventListener('mouseleave', () => { pointer = null; drawHover(); });
  $('fit').onclick = () => { view = null; redraw = true; };
  $('live').onclick = startLive;
  $('file').onchange = (e) => {
    openFiles(e.target.files);
    e.target.value = '';    // the same file chosen again loads again
  };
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
    openFiles(e.dataTransfer.files);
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
        caption: d.caption, total: exitTotal(i, run.frames.length - 1) })) : [],
      evacuated: evacuated(),
      runEnd: run.runEnd,
      period: run.period,
      scaleBar,
      legends: legends.slice(),
      hover: $('hover').hidden ? null : $('hover').textContent,
      recording: !!recorder,
      subrooms: run.geometry ? run.geometry.subrooms.length : 0,
      roomNames: run.geometry ? run.geometry.subrooms.map(roomName) : [],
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
    // Screen position (css px, relative to the page) of an agent of the frame shown.
    agentPosition: (id) => {
      const a = run.frames[current] && run.frames[current].byId.get(String(id));
      if (!a || !view) return null;
      const r = plan.getBoundingClientRect();
      return { x: r.left + sx(a.x), y: r.top + sy(a.y) };
    },
    agentIds: () => (run.frames[current] ? run.frames[current].agents.map((a) => a.id) : []),
    loadText,
  };

  startLive();
  requestAnimationFrame(tick);
})();
