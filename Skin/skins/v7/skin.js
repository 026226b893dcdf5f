'use strict';
// The capsule skin. The native side drives it through window.tavi and learns its geometry from
// "rect" messages. Nothing runs between calls: no loops, no repeating timers; the only timers
// are the one-shot ends of the change mark and of the cue ring.
(() => {
  // Texts as Korean and English pairs, Korean first.
  const MUSIC_WORDS = {
    playing: ['재생 중', 'Playing'], paused: ['일시정지', 'Paused'], fading: ['줄어드는 중', 'Fading out'],
    stopped: ['멈춤', 'Stopped'], off: ['음악 꺼짐', 'Music off'], loading: ['불러오는 중', 'Loading'],
    error: ['음악 오류', 'Music error']
  };
  const TIPS = {
    close: ['닫기', 'Close'], minimize: ['작게 줄이기', 'Minimize'],
    minus1: ['1분 빼기', 'One minute less'], plus1: ['1분 더하기', 'One minute more'],
    music: ['음악', 'Music'], musicPause: ['음악 일시정지', 'Pause music'],
    musicPlay: ['음악 다시 재생', 'Resume music'], vol: ['음량', 'Volume']
  };
  const MARK_SHOWN_MS = 3500;
  const RING_SHOWN_MS = 700;
  const RING_CUES = ['start', 'warn10', 'warn5', 'end'];
  // Buttons that act only while the practice runs; at the end they are dimmed and inert.
  const RUN_ONLY = ['minus1', 'plus1', 'music'];
  // The smallest share of its size a long label shrinks to, still larger than the song line; a
  // label that overflows even then is cut with "…".
  const LABEL_LEAST_FIT = 0.75;
  const ZERO = { w: 0, h: 0, hw: 0, hh: 0, bw: 0, bh: 0, mini: false, vx: 0, vy: 0, vw: 0, vh: 0, tx: 0, tw: 0,
                 aw: 0, ax: 0, bx: 0, ay: 0 };

  const $ = id => document.getElementById(id);
  const el = {
    stack: $('stack'), cap: $('cap'), big: $('big'), line1: $('line1'), line2: $('line2'), label: $('label'),
    tune: $('tune'), state: $('state'), song: $('song'), badge: $('badge'), bar: $('bar'), musicBtn: $('musicBtn'),
    vol: $('vol'), track: $('track'), tip: $('tip'), mini: $('mini'), miniNum: $('miniNum'), miniUnit: $('miniUnit')
  };
  const buttons = Array.from(el.bar.querySelectorAll('.btn'));
  const button = act => buttons.find(b => b.dataset.act === act);

  const st = {
    phase: 'hidden', remain: 0, end: '', label: '', lang: 'ko', music: '', song: '', mini: false, volume: 0,
    hover: false, sliding: false, hot: null
  };
  let zones = [];       // what hit() and pointer() look at, rebuilt with every measurement
  let lastRect = JSON.stringify(ZERO);  // the last geometry posted; nothing drawn at first
  let markTimer = 0;
  let ringTimer = 0;

  const loc = (ko, en) => (st.lang === 'en' ? en : ko);
  const own = (table, key) => Object.prototype.hasOwnProperty.call(table, key);

  function post(message) {
    const handlers = window.webkit && window.webkit.messageHandlers;
    if (handlers && handlers.tavi) handlers.tavi.postMessage(message);
  }

  // Texts go in as text only: labels and titles come from outside.
  function setText(node, text) {
    if (node.textContent !== text) node.textContent = text;
  }

  function level() {
    if (st.phase === 'end') return 'end';
    if (st.remain <= 5) return 'l5';
    return st.remain <= 10 ? 'l10' : '';
  }

  function musicIcon() {
    if (st.music === 'paused') return 'play';
    return ['playing', 'fading', 'loading'].includes(st.music) ? 'pause' : 'note';
  }

  function draw() {
    const shown = st.phase !== 'hidden';
    document.documentElement.lang = st.lang;
    document.body.className = [st.phase, level(), st.lang, st.hover ? 'hover' : ''].filter(Boolean).join(' ');
    el.stack.hidden = !shown || st.mini;
    el.mini.hidden = !shown || !st.mini;

    const ended = st.phase === 'end';
    const big = ended ? loc('끝', "Time's up") : String(st.remain);
    setText(el.big, big);
    setText(el.line1, ended ? loc('종료 시각', 'Ended at') : loc('분 남음', 'min left'));
    setText(el.line2, ended ? st.end : loc(st.end + '까지', 'until ' + st.end));
    el.line2.hidden = !st.end;
    setText(el.label, st.label);
    el.label.hidden = !st.label;

    setText(el.state, own(MUSIC_WORDS, st.music) ? loc(...MUSIC_WORDS[st.music]) : '');
    setText(el.song, st.song);
    el.tune.className = 'tune ' + (own(MUSIC_WORDS, st.music) ? st.music : '');
    el.tune.hidden = !st.song && (!st.music || st.music === 'off');

    el.musicBtn.dataset.icon = musicIcon();
    for (const b of buttons) b.classList.toggle('off', ended && RUN_ONLY.includes(b.dataset.act));
    el.vol.classList.toggle('sliding', st.sliding);
    el.track.style.setProperty('--v', st.volume);

    setText(el.miniNum, big);
    setText(el.miniUnit, ended ? '' : loc('분', 'min'));
    fitLabel();
    refresh();
  }

  // Fitted afresh with every drawing: the room depends on the unit, the language and the other
  // lines, which widen the capsule up to its widest.
  function fitLabel() {
    const label = el.label;
    label.style.removeProperty('--fit');
    if (label.hidden || el.stack.hidden) return;
    for (let fit = 1; label.scrollWidth > label.clientWidth && fit > LABEL_LEAST_FIT;) {
      fit = Math.max(LABEL_LEAST_FIT, fit * 0.99 * label.clientWidth / label.scrollWidth);
      label.style.setProperty('--fit', fit);
    }
  }

  function refresh() {
    report();
    updateHot();
  }

  function box(node) {
    const r = node.getBoundingClientRect();
    const round = v => Math.round(v * 100) / 100;
    return { x: round(r.left), y: round(r.top), w: round(r.width), h: round(r.height) };
  }

  const inside = (r, x, y) => x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;

  // Measures what is drawn, keeps the zones for hit(), and posts the geometry when it changed.
  function report() {
    const rect = measure();
    const text = JSON.stringify(rect);
    if (text === lastRect) return;
    lastRect = text;
    post(Object.assign({ type: 'rect' }, rect));
  }

  function measure() {
    zones = [];
    if (st.phase === 'hidden') {
      st.hot = null;
      return ZERO;
    }
    if (st.mini) {
      const m = box(el.mini);
      st.hot = null;
      zones.push({ act: 'expand', r: m, bar: false });
      return Object.assign({}, ZERO, { w: m.w, h: m.h, hw: m.w, hh: m.h, mini: true });
    }
    const cap = box(el.cap), stack = box(el.stack), bar = box(el.bar), vol = box(el.vol), track = box(el.track);
    const minus = box(button('minus1')), plus = box(button('plus1'));
    for (const b of buttons) {
      const act = b.dataset.act;
      const inert = b.classList.contains('off');
      zones.push({ act: inert ? 'cap' : act, r: box(b), bar: true, node: inert ? null : b, tip: act });
    }
    // Presses on the slider are the native side's; a click that still lands there is no action.
    zones.push({ act: 'cap', r: vol, bar: true, node: el.vol, tip: 'vol' });
    zones.push({ act: 'cap', r: bar, bar: true });
    zones.push({ act: 'cap', r: cap, bar: false });
    st.hot = st.hot && zones.find(z => z.node && z.node === st.hot.node) || null;
    return {
      w: cap.w, h: cap.h, hw: stack.w, hh: stack.h, bw: bar.w, bh: bar.h, mini: false,
      vx: vol.x, vy: vol.y, vw: vol.w, vh: vol.h, tx: track.x, tw: track.w,
      aw: minus.w, ax: minus.x, bx: plus.x, ay: minus.y
    };
  }

  // The bar's zones count only while it is shown, that is while hovered.
  function zoneAt(x, y) {
    return zones.find(z => (!z.bar || st.hover) && inside(z.r, x, y)) || null;
  }

  function tipText(key) {
    const tip = k => loc(...TIPS[k]);
    if (key === 'vol') return tip('vol') + ' ' + st.volume;
    if (key !== 'music') return tip(key);
    const icon = musicIcon();
    return tip(icon === 'play' ? 'musicPlay' : icon === 'pause' ? 'musicPause' : 'music');
  }

  // Highlights the control under the pointer (the slider while it is dragged) and shows its tip.
  function updateHot() {
    const target = st.sliding ? zones.find(z => z.tip === 'vol') : st.hot;
    const node = target && target.node;
    for (const b of buttons.concat(el.vol)) b.classList.toggle('hot', b === node);
    el.tip.classList.toggle('show', !!node);
    if (!node) return;
    setText(el.tip, tipText(target.tip));
    const centre = node.offsetLeft + node.offsetWidth / 2;
    const room = el.bar.clientWidth - el.tip.offsetWidth;
    el.tip.style.left = Math.max(0, Math.min(room, centre - el.tip.offsetWidth / 2)) + 'px';
  }

  function showMark(s) {
    const text = s.mark ? s.mark + loc('분', ' min') : s.delta;
    if (typeof text !== 'string' || !text) return;
    setText(el.badge, text);
    el.badge.classList.toggle('minus', /^[−-]/.test(text));
    el.badge.classList.add('show');
    clearTimeout(markTimer);
    markTimer = setTimeout(() => el.badge.classList.remove('show'), MARK_SHOWN_MS);
  }

  function hideMark() {
    clearTimeout(markTimer);
    el.badge.classList.remove('show');
  }

  function ring() {
    el.cap.classList.add('flash');
    clearTimeout(ringTimer);
    ringTimer = setTimeout(() => el.cap.classList.remove('flash'), RING_SHOWN_MS);
  }

  window.tavi = {
    render(s) {
      s = s || {};
      st.phase = s.phase === 'run' || s.phase === 'end' ? s.phase : 'hidden';
      st.remain = Number.isFinite(s.remain) ? s.remain : 0;
      st.end = typeof s.end === 'string' ? s.end : '';
      st.label = typeof s.label === 'string' ? s.label : '';
      draw();
      if (st.phase !== 'run' || s.cue === 'start') hideMark();
      if (st.phase === 'hidden') return;
      if (s.cue === 'changed') showMark(s);
      if (RING_CUES.includes(s.cue)) ring();
    },
    setLang(lang) {
      st.lang = lang === 'en' ? 'en' : 'ko';
      draw();
    },
    setUnit(u) {
      if (!(u > 0 && Number.isFinite(u))) return;
      document.documentElement.style.fontSize = 10 * u + 'px';
      draw();
    },
    music(state) {
      st.music = String(state);
      // Switching the music off leaves no stale title; a later notice still shows.
      if (st.music === 'off') st.song = '';
      draw();
    },
    song(title) {
      st.song = typeof title === 'string' ? title : '';
      draw();
    },
    mini(on) {
      st.mini = !!on;
      draw();
    },
    setVolume(v) {
      st.volume = Math.max(0, Math.min(100, Math.round(Number(v) || 0)));
      draw();
    },
    hover(on) {
      st.hover = !!on;
      if (!st.hover) st.hot = null;
      draw();
    },
    slide(on) {
      st.sliding = !!on;
      draw();
    },
    pointer(x, y) {
      const zone = zoneAt(x, y);
      const hot = zone && zone.node ? zone : null;
      if (hot === st.hot) return;
      st.hot = hot;
      updateHot();
    },
    // The action under a page point: a button's name, "expand" anywhere on the small form,
    // "cap" elsewhere on the capsule (the slider and the bar's background too), "" outside.
    hit(x, y) {
      const zone = zoneAt(x, y);
      return zone ? zone.act : '';
    }
  };

  // The panel resizes to the reported size; the corner pin then moves everything sideways in
  // page coordinates, so the geometry is measured again.
  window.addEventListener('resize', refresh);
  draw();
  post({ type: 'ready' });
})();
