(function () {
  'use strict';
  var data = JSON.parse(document.getElementById('vesk-data').textContent);
  var NS = 'http://www.w3.org/2000/svg';
  var HL = 52.5, HW = 34, PA_L = 16.5, PA_W = 20.16, GA_L = 5.5, GA_W = 9.16;
  var DEPTH = 2.44, CIRCLE = 9.15, SPOT = 11, BEYOND = 5;
  var GOAL_HALF = (data.goal_width || 14.02) / 2;
  var SIDE_COLOUR = { l: '#2f6df0', r: '#111111' };

  function $(id) { return document.getElementById(id); }
  function svg(tag, attrs, parent) {
    var e = document.createElementNS(NS, tag);
    for (var k in attrs) { if (Object.prototype.hasOwnProperty.call(attrs, k)) { e.setAttribute(k, attrs[k]); } }
    if (parent) { parent.appendChild(e); }
    return e;
  }
  function html(tag, text, parent) {
    var e = document.createElement(tag);
    if (text !== undefined && text !== null) { e.textContent = text; }
    if (parent) { parent.appendChild(e); }
    return e;
  }
  function finite(v) { return typeof v === 'number' && isFinite(v); }
  function fmt(v) { return finite(v) ? String(Number(v.toPrecision(4))) : ''; }
  function pct(v) { return (100 * v).toFixed(1) + '%'; }
  function key(run, index) { return run + ':' + index; }

  // the records, and the trajectories by run and index
  var records = data.records.map(function (a) {
    return { run: a[0], index: a[1], start: a[2], end: a[3], cycles: a[4], outcome: a[5], side: a[6], unum: a[7],
             ball_start: [a[8], a[9]], ball_end: [a[10], a[11]], ball_out: [a[12], a[13]], unobserved: a[14],
             values: a[15] };
  });
  var byKey = {};
  records.forEach(function (r) { byKey[key(r.run, r.index)] = r; });
  var replays = {};
  data.replays.forEach(function (t) { replays[key(t.run || 0, t.index)] = t; });

  // a record's number by name: a drawn value, or one of its own
  var FIELDS = {
    cycles: function (r) { return r.cycles; },
    start_cycle: function (r) { return r.start; },
    end_cycle: function (r) { return r.end; },
    ball_start_x: function (r) { return r.ball_start[0]; },
    ball_start_y: function (r) { return r.ball_start[1]; },
    ball_end_x: function (r) { return r.ball_end[0]; },
    ball_end_y: function (r) { return r.ball_end[1]; },
    ball_out_x: function (r) { return r.ball_out[0]; },
    ball_out_y: function (r) { return r.ball_out[1]; },
    unobserved: function (r) { return r.unobserved; }
  };
  function numberOf(r, name) {
    var i = data.values.indexOf(name);
    if (i >= 0) { var v = r.values[i]; return finite(v) ? v : NaN; }
    var f = FIELDS[name];
    return f ? f(r) : NaN;
  }

  // the pitch's lines, in metres (y down, as the monitors draw it)
  function pitch(g) {
    svg('rect', { x: -HL - 60, y: -HW - 60, width: 2 * HL + 120, height: 2 * HW + 120, fill: '#3c8c3c' }, g);
    var l = svg('g', { fill: 'none', stroke: '#ffffff', 'stroke-width': 0.15 }, g);
    svg('rect', { x: -HL, y: -HW, width: 2 * HL, height: 2 * HW }, l);
    svg('line', { x1: 0, y1: -HW, x2: 0, y2: HW }, l);
    svg('circle', { cx: 0, cy: 0, r: CIRCLE }, l);
    [-1, 1].forEach(function (s) {
      var x = s * HL;
      svg('rect', { x: Math.min(x, x - s * PA_L), y: -PA_W, width: PA_L, height: 2 * PA_W }, l);
      svg('rect', { x: Math.min(x, x - s * GA_L), y: -GA_W, width: GA_L, height: 2 * GA_W }, l);
      svg('rect', { x: Math.min(x, x + s * DEPTH), y: -GOAL_HALF, width: DEPTH, height: 2 * GOAL_HALF }, l);
      svg('circle', { cx: s * (HL - SPOT), cy: 0, r: 0.2, fill: '#ffffff', stroke: 'none' }, l);
    });
  }

  //
  // the chart: outcome shares per bin of a value, binned as the library does
  //
  function compute(name, bins) {
    bins = Math.floor(Number(bins));
    if (!(bins >= 1)) { return null; }
    var lo = Infinity, hi = -Infinity, without = 0, vals = [];
    records.forEach(function (r) {
      var v = numberOf(r, name);
      vals.push(v);
      if (!finite(v)) { without += 1; return; }
      if (v < lo) { lo = v; }
      if (v > hi) { hi = v; }
    });
    if (!(lo <= hi)) { return null; }
    var n = lo === hi ? 1 : bins;
    var edge = function (i) { return i === n ? hi : lo + (hi - lo) * i / n; };
    var out = { value: name, outcomes: data.outcomes.slice(), bins: [], episodes: 0, without: without };
    for (var i = 0; i < n; i += 1) {
      out.bins.push({ lo: edge(i), hi: edge(i + 1), episodes: 0, counts: data.outcomes.map(function () { return 0; }) });
    }
    records.forEach(function (r, j) {
      var v = vals[j];
      if (!finite(v)) { return; }
      var b = lo === hi ? 0 : Math.floor((v - lo) / (hi - lo) * n);
      b = Math.max(0, Math.min(n - 1, b));
      while (b > 0 && v < edge(b)) { b -= 1; }
      while (b < n - 1 && v >= edge(b + 1)) { b += 1; }
      out.bins[b].counts[r.outcome] += 1;
      out.bins[b].episodes += 1;
      out.episodes += 1;
    });
    return out;
  }

  function drawChart(name, bins) {
    var plot = $('chart-plot'), table = $('chart-table'), note = $('chart-note');
    plot.textContent = '';
    table.textContent = '';
    var b = compute(name, bins);
    if (!b) {
      note.textContent = name ? 'no episode has a value ' + name : 'no values to chart';
      return null;
    }
    note.textContent = b.episodes + ' episodes' + (b.without ? ', ' + b.without + ' without ' + name : '') +
      '; bins [from, to), the last [from, to]';
    var W = 760, H = 320, left = 48, right = 12, top = 26, bottom = 70;
    var pw = W - left - right, ph = H - top - bottom, bw = pw / b.bins.length;
    var s = svg('svg', { id: 'chart-svg', viewBox: '0 0 ' + W + ' ' + H, width: W, height: H,
                         'font-size': 11, 'font-family': 'sans-serif' }, plot);
    svg('rect', { x: 0, y: 0, width: W, height: H, fill: '#ffffff' }, s);
    [0, 0.25, 0.5, 0.75, 1].forEach(function (f) {
      var y = top + ph * (1 - f);
      svg('line', { x1: left, x2: left + pw, y1: y, y2: y, stroke: '#dddddd' }, s);
      svg('text', { x: left - 6, y: y + 4, 'text-anchor': 'end' }, s).textContent = (100 * f) + '%';
    });
    b.bins.forEach(function (bin, i) {
      var x = left + i * bw;
      var y = top + ph;
      var g = svg('g', { class: 'bar', 'data-bin': i, 'data-episodes': bin.episodes }, s);
      bin.counts.forEach(function (c, k) {
        if (c <= 0) { return; }
        var h = ph * c / bin.episodes;
        y -= h;
        var r = svg('rect', { x: x + 2, y: y, width: Math.max(1, bw - 4), height: h, fill: data.colours[k] || '#888888',
                              stroke: '#555555', 'stroke-width': 0.5, 'data-outcome': b.outcomes[k], 'data-count': c }, g);
        svg('title', {}, r).textContent = b.outcomes[k] + ': ' + c + ' of ' + bin.episodes + ' (' + pct(c / bin.episodes) + ')';
      });
      if (bin.episodes === 0) {
        svg('rect', { x: x + 2, y: top, width: Math.max(1, bw - 4), height: ph, fill: 'none', stroke: '#cccccc' }, g);
      }
      svg('text', { x: x + bw / 2, y: top - 6, 'text-anchor': 'middle' }, s).textContent = String(bin.episodes);
    });
    var every = Math.max(1, Math.ceil(b.bins.length / 12));
    for (var i = 0; i <= b.bins.length; i += 1) {
      if (i % every !== 0 && i !== b.bins.length) { continue; }
      var v = i === b.bins.length ? b.bins[i - 1].hi : b.bins[i].lo;
      svg('line', { x1: left + i * bw, x2: left + i * bw, y1: top + ph, y2: top + ph + 4, stroke: '#555555' }, s);
      svg('text', { x: left + i * bw, y: top + ph + 16, 'text-anchor': 'middle' }, s).textContent = fmt(v);
    }
    svg('text', { x: left + pw / 2, y: top + ph + 32, 'text-anchor': 'middle', 'font-size': 12 }, s).textContent =
      name + ' (episodes above each bar)';
    var lx = left;
    b.outcomes.forEach(function (o, k) {
      svg('rect', { x: lx, y: H - 18, width: 10, height: 10, fill: data.colours[k] || '#888888', stroke: '#555555',
                    'stroke-width': 0.5 }, s);
      svg('text', { x: lx + 14, y: H - 9 }, s).textContent = o;
      lx += 24 + 7 * o.length;
    });

    var head = html('tr', null, html('thead', null, table));
    html('th', name, head);
    html('th', 'episodes', head).className = 'n';
    b.outcomes.forEach(function (o) { html('th', o, head).className = 'n'; });
    var body = html('tbody', null, table);
    b.bins.forEach(function (bin, i) {
      var tr = html('tr', null, body);
      html('td', '[' + fmt(bin.lo) + ', ' + fmt(bin.hi) + (i === b.bins.length - 1 ? ']' : ')'), tr);
      html('td', String(bin.episodes), tr).className = 'n';
      bin.counts.forEach(function (c) {
        html('td', c + ' (' + (bin.episodes ? pct(c / bin.episodes) : '-') + ')', tr).className = 'n';
      });
    });
    return b;
  }

  //
  // the replay of one episode, observation by observation
  //
  var field = $('replay-field');
  var layers = {};
  var replay = {
    t: null, rec: null, frame: 0, playing: false, speed: 1, timer: 0,

    load: function (run, index) {
      var t = replays[key(run, index)];
      if (!t) { return false; }
      this.pause();
      this.t = t;
      this.rec = byKey[key(run, index)] || null;
      this.frame = 0;
      this.build();
      this.render();
      var rows = document.querySelectorAll('#list tbody tr');
      for (var i = 0; i < rows.length; i += 1) {
        rows[i].classList.toggle('current', rows[i].dataset.key === key(run, index));
      }
      return true;
    },

    // the part of the field this episode used, and everything drawn on it
    build: function () {
      var t = this.t, rec = this.rec;
      var x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
      var take = function (p) {
        if (!p || !finite(p[0]) || !finite(p[1])) { return; }
        x0 = Math.min(x0, p[0]); x1 = Math.max(x1, p[0]);
        y0 = Math.min(y0, p[1]); y1 = Math.max(y1, p[1]);
      };
      t.ball.forEach(take);
      t.players.forEach(function (p) { p.pos.forEach(take); });
      if (rec) { take(rec.ball_start); }
      take(t.ball_out);
      if (!(x0 <= x1)) { x0 = -HL; x1 = HL; y0 = -HW; y1 = HW; }
      var widen = function (lo, hi, min, limit) {
        lo = Math.max(lo - 3, -limit); hi = Math.min(hi + 3, limit);
        var miss = min - (hi - lo);
        if (miss > 0) { lo -= miss / 2; hi += miss / 2; }
        if (lo < -limit) { hi += -limit - lo; lo = -limit; }
        if (hi > limit) { lo -= hi - limit; hi = limit; }
        return [Math.max(lo, -limit), hi];
      };
      var wx = widen(x0, x1, 30, HL + BEYOND), wy = widen(y0, y1, 20, HW + BEYOND);
      var w = wx[1] - wx[0], h = wy[1] - wy[0];
      var pxw = 900, pxh = 900 * h / w;
      if (pxh > 540) { pxh = 540; pxw = 540 * w / h; }
      field.setAttribute('viewBox', wx[0] + ' ' + wy[0] + ' ' + w + ' ' + h);
      field.setAttribute('width', Math.round(pxw));
      field.setAttribute('height', Math.round(pxh));
      field.textContent = '';
      pitch(svg('g', { id: 'replay-pitch' }, field));
      var colour = data.colours[rec ? rec.outcome : 0] || '#ffe119';
      layers.trail = svg('polyline', { id: 'replay-trail', fill: 'none', stroke: colour, 'stroke-width': 0.18,
                                       'stroke-opacity': 0.9, 'stroke-linejoin': 'round' }, field);
      if (rec && finite(rec.ball_start[0])) {
        svg('circle', { cx: rec.ball_start[0], cy: rec.ball_start[1], r: 0.5, fill: 'none', stroke: '#ffffff',
                        'stroke-width': 0.1, 'stroke-dasharray': '0.3 0.2' }, field);
      }
      layers.out = null;
      if (t.ball_out && finite(t.ball_out[0])) {
        layers.out = svg('g', { id: 'replay-out', visibility: 'hidden' }, field);
        svg('circle', { cx: t.ball_out[0], cy: t.ball_out[1], r: 0.7, fill: 'none', stroke: '#ff3030',
                        'stroke-width': 0.15 }, layers.out);
        svg('text', { x: t.ball_out[0], y: t.ball_out[1] - 1, 'font-size': 1.1, fill: '#ffffff',
                      'text-anchor': 'middle' }, layers.out).textContent = 'out';
      }
      layers.players = t.players.map(function (p, k) {
        var g = svg('g', { class: 'player', 'data-side': p.side, 'data-unum': p.unum, id: 'replay-player-' + k }, field);
        svg('circle', { r: 0.55, fill: SIDE_COLOUR[p.side] || '#777777', stroke: p.goalie ? '#ffe119' : '#ffffff',
                        'stroke-width': p.goalie ? 0.18 : 0.08 }, g);
        svg('text', { y: 0.27, 'font-size': 0.75, fill: '#ffffff', 'text-anchor': 'middle' }, g).textContent =
          String(p.unum);
        return g;
      });
      layers.ball = svg('circle', { id: 'replay-ball', r: 0.32, fill: '#ffffff', stroke: '#000000',
                                    'stroke-width': 0.07 }, field);
      var slider = $('replay-slider');
      slider.max = String(t.cycles.length - 1);
      var title = 'episode ' + t.index + (data.runs ? ' of run ' + t.run : '') + ': ' +
        (rec ? data.outcomes[rec.outcome] : t.outcome) + ', cycles ' + t.start_cycle + ' to ' + t.end_cycle;
      if (t.every > 1) { title += ' (every ' + t.every + ' observations kept)'; }
      $('replay-title').textContent = title;
    },

    render: function () {
      var t = this.t, f = this.frame;
      if (!t) { return; }
      var b = t.ball[f];
      var ball = layers.ball;
      if (b) {
        ball.setAttribute('cx', b[0]);
        ball.setAttribute('cy', b[1]);
        ball.setAttribute('data-x', b[0]);
        ball.setAttribute('data-y', b[1]);
        ball.setAttribute('visibility', 'visible');
      } else {
        ball.setAttribute('visibility', 'hidden');
      }
      t.players.forEach(function (p, k) {
        var pos = p.pos[f], g = layers.players[k];
        if (pos) {
          g.setAttribute('transform', 'translate(' + pos[0] + ' ' + pos[1] + ')');
          g.setAttribute('visibility', 'visible');
        } else {
          g.setAttribute('visibility', 'hidden');
        }
      });
      var points = [];
      if (this.rec && finite(this.rec.ball_start[0])) { points.push(this.rec.ball_start[0] + ',' + this.rec.ball_start[1]); }
      for (var i = 0; i <= f; i += 1) {
        if (t.ball[i]) { points.push(t.ball[i][0] + ',' + t.ball[i][1]); }
      }
      layers.trail.setAttribute('points', points.join(' '));
      if (layers.out) {
        layers.out.setAttribute('visibility', t.out_cycle !== null && t.cycles[f] >= t.out_cycle ? 'visible' : 'hidden');
      }
      var text = 'cycle ' + t.cycles[f] + ' (' + (f + 1) + ' of ' + t.cycles.length + ')';
      if (f > 0) {
        var gaps = t.unobserved.filter(function (u) { return u[0] > t.cycles[f - 1] && u[1] < t.cycles[f]; });
        if (gaps.length) {
          text += '; not observed: ' + gaps.map(function (u) { return u[0] === u[1] ? u[0] : u[0] + '-' + u[1]; }).join(', ');
        }
      }
      if (!b) { text += '; the ball not seen'; }
      $('replay-cycle').textContent = text;
      $('replay-slider').value = String(f);
      $('replay-play').textContent = this.playing ? '\u275a\u275a pause' : '\u25b6 play';
    },

    seek: function (frame) {
      if (!this.t) { return -1; }
      this.frame = Math.max(0, Math.min(this.t.cycles.length - 1, Math.floor(Number(frame)) || 0));
      this.render();
      return this.frame;
    },

    // the first observation of that cycle (or the last one before it)
    seekCycle: function (cycle) {
      if (!this.t) { return -1; }
      var c = this.t.cycles, f = 0;
      for (var i = 0; i < c.length; i += 1) {
        if (c[i] <= cycle) { f = i; }
        if (c[i] === cycle && (i === 0 || c[i - 1] !== cycle)) { f = i; break; }
      }
      return this.seek(f);
    },

    step: function (n) {
      this.pause();
      return this.seek(this.frame + n);
    },

    play: function () {
      if (!this.t) { return; }
      if (this.frame >= this.t.cycles.length - 1) { this.frame = 0; }
      this.playing = true;
      this.render();
      this.schedule();
    },

    schedule: function () {
      var self = this;
      clearTimeout(this.timer);
      if (!this.playing) { return; }
      var c = this.t.cycles, f = this.frame;
      if (f >= c.length - 1) { this.pause(); return; }
      // the server's 100 ms a cycle, at the chosen speed
      var delay = 100 * Math.max(1, c[f + 1] - c[f]) / this.speed;
      this.timer = setTimeout(function () {
        if (!self.playing) { return; }
        self.frame += 1;
        self.render();
        self.schedule();
      }, delay);
    },

    pause: function () {
      clearTimeout(this.timer);
      this.playing = false;
      if (this.t) { this.render(); }
    },

    setSpeed: function (x) {
      var v = Number(x);
      if (finite(v) && v > 0) { this.speed = v; }
      $('replay-speed').value = String(this.speed);
      if (this.playing) { this.schedule(); }
      return this.speed;
    },

    state: function () {
      var t = this.t, f = this.frame;
      if (!t) { return null; }
      return {
        run: t.run || 0, index: t.index, frame: f, frames: t.cycles.length, cycle: t.cycles[f],
        ball: t.ball[f], playing: this.playing, speed: this.speed,
        players: t.players.map(function (p) { return { side: p.side, unum: p.unum, goalie: p.goalie, pos: p.pos[f] }; })
      };
    }
  };

  //
  // the list of episodes, filtered by outcome
  //
  var list = { outcome: '', rows: [], shown: 0 };
  var PAGE = 200;

  function listHead() {
    var head = html('tr', null, document.querySelector('#list thead'));
    if (data.runs) { html('th', 'run', head).className = 'n'; }
    ['episode', 'outcome', 'cycles', 'from', 'to', 'left the field at'].forEach(function (h, i) {
      html('th', h, head).className = (i === 1 || i === 5) ? '' : 'n';
    });
    data.values.forEach(function (v) { html('th', v, head).className = 'n'; });
    html('th', 'replay', head);
  }

  function listRow(r, body) {
    var tr = html('tr', null, body);
    var k = key(r.run, r.index);
    tr.dataset.key = k;
    tr.dataset.run = String(r.run);
    tr.dataset.index = String(r.index);
    var cell = function (text, n) { var td = html('td', text, tr); if (n) { td.className = 'n'; } return td; };
    if (data.runs) { cell(String(r.run), true); }
    cell(String(r.index), true);
    var o = cell('', false);
    var sw = html('span', null, o);
    sw.className = 'swatch';
    sw.style.background = data.colours[r.outcome] || '#888888';
    o.appendChild(document.createTextNode(data.outcomes[r.outcome]));
    cell(String(r.cycles), true);
    cell(String(r.start), true);
    cell(String(r.end), true);
    cell(finite(r.ball_out[0]) ? '(' + fmt(r.ball_out[0]) + ', ' + fmt(r.ball_out[1]) + ')' : '', false);
    r.values.forEach(function (v) { cell(fmt(v), true); });
    if (replays[k]) {
      tr.className = 'has-replay';
      cell('\u25b6', false);
      tr.addEventListener('click', function () {
        if (replay.load(r.run, r.index)) { $('replay').scrollIntoView(); }
      });
    } else {
      cell('', false);
    }
  }

  function listMore() {
    var body = document.querySelector('#list tbody');
    var end = Math.min(list.rows.length, list.shown + PAGE);
    for (var i = list.shown; i < end; i += 1) { listRow(list.rows[i], body); }
    list.shown = end;
    $('list-more').hidden = list.shown >= list.rows.length;
    $('list-count').textContent = list.rows.length + ' of ' + records.length + ' episodes' +
      (list.shown < list.rows.length ? ', ' + list.shown + ' shown' : '');
    return list.shown;
  }

  function listFilter(outcome) {
    list.outcome = outcome || '';
    list.rows = records.filter(function (r) { return !list.outcome || data.outcomes[r.outcome] === list.outcome; });
    list.shown = 0;
    document.querySelector('#list tbody').textContent = '';
    $('list-outcome').value = list.outcome;
    listMore();
    return list.rows.length;
  }

  //
  // the controls
  //
  var select = $('list-outcome');
  html('option', 'all', select).value = '';
  data.outcomes.forEach(function (o, k) {
    var n = records.filter(function (r) { return r.outcome === k; }).length;
    var opt = html('option', o + ' (' + n + ')', select);
    opt.value = o;
  });
  select.addEventListener('change', function () { listFilter(select.value); });
  $('list-more').addEventListener('click', listMore);
  listHead();
  listFilter('');

  var value = $('chart-value'), bins = $('chart-bins');
  data.values.concat(['cycles', 'ball_start_x', 'ball_start_y', 'ball_end_x', 'ball_end_y', 'ball_out_x', 'ball_out_y',
                      'unobserved']).forEach(function (v) { html('option', v, value).value = v; });
  var redraw = function () { drawChart(value.value, bins.value); };
  value.addEventListener('change', redraw);
  bins.addEventListener('input', redraw);
  redraw();

  var speed = $('replay-speed');
  [0.25, 0.5, 1, 2, 4, 10].forEach(function (x) { html('option', x + '\u00d7', speed).value = String(x); });
  speed.value = '1';
  speed.addEventListener('change', function () { replay.setSpeed(speed.value); });
  $('replay-play').addEventListener('click', function () { if (replay.playing) { replay.pause(); } else { replay.play(); } });
  $('replay-back').addEventListener('click', function () { replay.step(-1); });
  $('replay-fwd').addEventListener('click', function () { replay.step(1); });
  $('replay-slider').addEventListener('input', function () { replay.pause(); replay.seek($('replay-slider').value); });

  var first = records.filter(function (r) { return replays[key(r.run, r.index)]; })[0];
  if (first) {
    replay.load(first.run, first.index);
  } else {
    $('replay-title').textContent = 'No episode of this page has a trajectory: run the drill with --trajectories ' +
      '(and give episode_merge the trajectories files) to replay them.';
    $('replay-title').className = 'note';
  }

  window.veskPage = {
    data: data,
    records: records,
    replay: replay,
    chart: { compute: compute, draw: function (name, n) { value.value = name; bins.value = String(n); return drawChart(name, n); } },
    list: { filter: listFilter, more: listMore },
    ready: true
  };
}());
