'use strict';
// The phone remote. It follows the timer's event stream and sends its commands, both carrying the
// pairing token in the Authorization header: an EventSource cannot send one, so the stream is read
// through fetch. The token comes once in the link's #fragment, which never reaches a server log.
(() => {
  const TOKEN_KEY = 'tavi.remote.token';
  const TOKEN_FORM = /^[A-Za-z0-9_-]{43}$/;
  const RETRY_FIRST_MS = 1000;
  const RETRY_MOST_MS = 30000;
  // The timer writes a keep-alive every 30 s: a stream silent for much longer has died unseen,
  // as happens when a phone changes networks.
  const SILENCE_MS = 75000;
  const NOTICE_MS = 4000;
  const LABEL_MOST = 20;

  // Texts as Korean and English pairs, Korean first.
  const WORDS = {
    title: ['타비 타이머 리모컨', 'Velmora remote'],
    connected: ['연결됨', 'Connected'],
    offline: ['연결 끊김', 'Offline'],
    minLeft: ['분 남음', 'min left'],
    endWord: ['끝', "Time's up"],
    endedAt: ['종료 시각', 'Ended at'],
    idle: ['진행 중인 실습이 없어요', 'No practice running'],
    idleHint: ['아래에서 시간을 골라 시작하세요', 'Pick a length below to start one'],
    finish: ['끝내기', 'End'],
    close: ['닫기', 'Close'],
    startTitle: ['새 실습 시작', 'Start a practice'],
    labelHint: ['이름 (선택, 20자까지)', 'Label (optional, 20 characters)'],
    musicOn: ['음악 켜짐', 'Music on'],
    musicOff: ['음악 꺼짐', 'Music off'],
    tooFast: ['조금 천천히 눌러 주세요. 잠시 뒤에 다시 받아요.', 'A little slower, please: try again in a moment.'],
    refused: ['타이머가 이 명령을 받지 않았어요.', 'The timer did not take that command.'],
    unsent: ['명령이 노트북에 닿지 않았어요.', 'The command did not reach the laptop.'],
    connecting: ['연결하는 중…', 'Connecting…'],
    lostTitle: ['연결이 끊겼어요', 'Connection lost'],
    lostText: ['노트북의 타이머가 꺼졌거나 휴대폰이 다른 네트워크에 있어요. 저절로 다시 연결해 볼게요.',
               'The timer on the laptop has stopped, or this phone is on another network. ' +
               'It keeps trying to reconnect.'],
    retry: ['다시 연결', 'Retry'],
    pairTitle: ['다시 연결하세요', 'Pair again'],
    pairText: ['노트북의 QR 코드를 다시 찍으세요. 새 코드가 만들어졌거나 타이머가 다시 켜져서 이 휴대폰의 연결이 풀렸어요.',
               'Scan the code on the laptop again. A new code was made or the timer restarted, ' +
               'so this phone is no longer paired.'],
    codeTitle: ['노트북과 연결하세요', 'Pair with the laptop'],
    codeText: ['노트북 타이머 창의 "휴대폰 리모컨"에 있는 QR 코드를 이 휴대폰 카메라로 찍으세요.',
               'Scan the QR code under "Phone remote" in the timer window on the laptop with this phone\'s camera.']
  };

  const lang = document.documentElement.lang === 'en' ? 'en' : 'ko';
  const say = key => WORDS[key][lang === 'en' ? 1 : 0];
  const $ = id => document.getElementById(id);
  const el = {
    live: $('live'), message: $('message'), title: $('title'), link: $('link'),
    running: $('running'), idle: $('idle'), idleText: $('idleText'), idleHint: $('idleHint'),
    big: $('big'), line1: $('line1'), line2: $('line2'), label: $('label'),
    adjust: $('adjust'), finish: $('finish'), notice: $('notice'), startTitle: $('startTitle'),
    labelInput: $('labelInput'), music: $('music'), musicState: $('musicState'), musicTitle: $('musicTitle'),
    messageTitle: $('messageTitle'), messageText: $('messageText'), retry: $('retry')
  };
  const commandButtons = Array.from(document.querySelectorAll('.cmd'));

  // screen: 'connecting' | 'live' | 'lost' | 'unpaired' (the token was refused) | 'nocode' (none yet)
  const st = { screen: 'connecting', state: null, sending: null };
  let token = '';
  let stream = null;
  let retryTimer = 0;
  let retryDelay = RETRY_FIRST_MS;
  let silenceTimer = 0;
  let noticeTimer = 0;

  // Texts go in as text only: labels and titles come from outside.
  function setText(node, text) {
    if (node.textContent !== text) node.textContent = text;
  }

  function storage(action) {
    try {
      return action(window.localStorage);
    } catch (e) {
      return null;  // storage refused (a private tab): the token lives as long as the page
    }
  }

  // A token in the link wins and replaces the stored one; the address bar then drops it, so it is
  // not shown, bookmarked or shared with the page.
  function takeToken() {
    const fragment = location.hash.slice(1);
    if (TOKEN_FORM.test(fragment)) {
      storage(s => s.setItem(TOKEN_KEY, fragment));
      token = fragment;
    } else {
      token = storage(s => s.getItem(TOKEN_KEY)) || '';
    }
    if (location.hash) history.replaceState(null, '', location.pathname + location.search);
  }

  function forgetToken() {
    token = '';
    storage(s => s.removeItem(TOKEN_KEY));
  }

  function headers(extra) {
    return Object.assign({ Authorization: 'Bearer ' + token }, extra);
  }

  function level(state) {
    if (state.phase !== 'run') return '';
    if (state.remain <= 5) return 'l5';
    return state.remain <= 10 ? 'l10' : '';
  }

  function draw() {
    const s = st.state;
    const live = st.screen === 'live' && s !== null;
    document.body.className = ['screen-' + st.screen, live ? 'phase-' + s.phase : '', live ? level(s) : '', lang]
      .filter(Boolean).join(' ');
    el.live.hidden = !live;
    el.message.hidden = live;
    setText(el.link, live ? say('connected') : st.screen === 'lost' ? say('offline') : '');
    if (live) drawState(s);
    else drawMessage();
    drawButtons();
  }

  function drawState(s) {
    const shown = s.phase === 'run' || s.phase === 'end';
    const ended = s.phase === 'end';
    const end = typeof s.end === 'string' ? s.end : '';
    el.running.hidden = !shown;
    el.idle.hidden = shown;
    el.adjust.hidden = !shown;
    setText(el.big, ended ? say('endWord') : Number.isInteger(s.remain) ? String(s.remain) : '');
    setText(el.line1, ended ? say('endedAt') : say('minLeft'));
    setText(el.line2, ended || !end ? end : lang === 'en' ? 'until ' + end : end + '까지');
    el.line2.hidden = !end;
    const label = typeof s.label === 'string' ? s.label : '';
    setText(el.label, label);
    el.label.hidden = !label;
    setText(el.finish, ended ? say('close') : say('finish'));

    const music = s.music && typeof s.music === 'object' ? s.music : null;
    el.music.hidden = !music;
    if (!music) return;
    el.music.classList.toggle('on', music.on === true);
    el.music.setAttribute('aria-pressed', String(music.on === true));
    setText(el.musicState, music.on === true ? say('musicOn') : say('musicOff'));
    setText(el.musicTitle, typeof music.title === 'string' ? music.title : '');
    el.musicTitle.hidden = !el.musicTitle.textContent;
  }

  function drawMessage() {
    const words = {
      connecting: ['connecting', null], lost: ['lostTitle', 'lostText'],
      unpaired: ['pairTitle', 'pairText'], nocode: ['codeTitle', 'codeText']
    }[st.screen];
    setText(el.messageTitle, say(words[0]));
    setText(el.messageText, words[1] ? say(words[1]) : '');
    el.retry.hidden = st.screen !== 'lost';
  }

  // While a command is on its way every command button waits, and the one pressed shows it.
  function drawButtons() {
    const ended = st.state && st.state.phase === 'end';
    for (const b of commandButtons) {
      b.disabled = st.sending !== null || (ended && b.dataset.a === 'adjust' && Number(b.dataset.v) < 0);
      b.classList.toggle('busy', b === st.sending);
    }
  }

  function notify(text) {
    setText(el.notice, text);
    el.notice.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { el.notice.hidden = true; }, NOTICE_MS);
  }

  function show(screen) {
    st.screen = screen;
    draw();
  }

  function unpair() {
    forgetToken();
    clearTimeout(retryTimer);
    clearTimeout(silenceTimer);
    if (stream) stream.abort();
    stream = null;
    show('unpaired');
  }

  // Follows the event stream until it ends. A stream that ended after it spoke may have been ended
  // on purpose (a new code): it is asked for again at once, and only a failed attempt shows as lost.
  async function follow() {
    clearTimeout(retryTimer);
    if (stream) stream.abort();
    const control = new AbortController();
    stream = control;
    let spoke = false;
    try {
      const response = await fetch('/api/events', { headers: headers(), cache: 'no-store', signal: control.signal });
      if (response.status === 401) {
        unpair();
        return;
      }
      if (response.ok && response.body) spoke = await read(response.body.getReader(), control);
    } catch (e) {
      // the laptop is gone, or the stream was given up: both handled below
    }
    if (stream !== control) return;
    if (spoke) follow();
    else lose();
  }

  // Whether the stream brought any state before it ended; a broken stream throws.
  async function read(reader, control) {
    const decoder = new TextDecoder();
    let pending = '';
    let data = [];
    let spoke = false;
    for (;;) {
      watch(control);
      const { value, done } = await reader.read();
      if (done) return spoke;
      pending += decoder.decode(value, { stream: true });
      const lines = pending.split('\n');
      pending = lines.pop();
      for (const raw of lines) {
        const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
        if (line === '') {
          if (data.length) spoke = received(data.join('\n')) || spoke;
          data = [];
        } else if (line.startsWith('data:')) {
          data.push(line.slice(line.startsWith('data: ') ? 6 : 5));
        }
      }
    }
  }

  function watch(control) {
    clearTimeout(silenceTimer);
    silenceTimer = setTimeout(() => control.abort(), SILENCE_MS);
  }

  // Whether the event held a state.
  function received(text) {
    let state;
    try {
      state = JSON.parse(text);
    } catch (e) {
      return false;
    }
    if (!state || typeof state !== 'object') return false;
    st.state = state;
    retryDelay = RETRY_FIRST_MS;
    show('live');
    return true;
  }

  function lose() {
    clearTimeout(silenceTimer);
    stream = null;
    show('lost');
    retryTimer = setTimeout(follow, retryDelay);
    retryDelay = Math.min(retryDelay * 2, RETRY_MOST_MS);
  }

  // A retry asked for shows that it is under way; the automatic ones stay quiet.
  function retryNow() {
    retryDelay = RETRY_FIRST_MS;
    show('connecting');
    follow();
  }

  async function send(button, body) {
    if (st.sending !== null || !token) return;
    st.sending = button;
    drawButtons();
    try {
      const response = await fetch('/api/command', {
        method: 'POST', headers: headers({ 'Content-Type': 'application/json' }), body: JSON.stringify(body),
        cache: 'no-store'
      });
      if (response.status === 401) {
        unpair();
        return;
      }
      if (response.status === 429) {
        notify(say('tooFast'));
        return;
      }
      const state = await response.json().catch(() => null);
      if (!response.ok || !state || typeof state !== 'object') {
        notify(say('refused'));
        return;
      }
      st.state = state;
      draw();
    } catch (e) {
      notify(say('unsent'));
    } finally {
      st.sending = null;
      drawButtons();
    }
  }

  // The label as the timer keeps it: at most 20 characters as a reader counts them.
  function cutLabel(text) {
    if (typeof Intl === 'object' && Intl.Segmenter) {
      const parts = Array.from(new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(text), p => p.segment);
      return parts.length > LABEL_MOST ? parts.slice(0, LABEL_MOST).join('') : text;
    }
    const points = Array.from(text);
    return points.length > LABEL_MOST ? points.slice(0, LABEL_MOST).join('') : text;
  }

  function command(button) {
    const a = button.dataset.a;
    if (a === 'adjust') return { a, v: Number(button.dataset.v) };
    if (a === 'musicOn') return { a, v: !(st.state && st.state.music && st.state.music.on === true) };
    if (a !== 'start') return { a };
    const label = cutLabel(el.labelInput.value.trim());
    return { a, v: label ? { min: Number(button.dataset.v), label } : { min: Number(button.dataset.v) } };
  }

  function writeFixedTexts() {
    document.title = say('title');
    setText(el.title, say('title'));
    setText(el.idleText, say('idle'));
    setText(el.idleHint, say('idleHint'));
    setText(el.startTitle, say('startTitle'));
    setText(el.retry, say('retry'));
    el.labelInput.placeholder = say('labelHint');
    el.labelInput.setAttribute('aria-label', say('labelHint'));
    for (const b of document.querySelectorAll('.go'))
      setText(b, b.dataset.v + (lang === 'en' ? ' min' : '분'));
  }

  function wire() {
    for (const b of commandButtons) b.addEventListener('click', () => send(b, command(b)));
    el.retry.addEventListener('click', retryNow);
    // Cut only once a character is composed: changing the field mid-composition breaks Korean input.
    const fitLabel = () => {
      const cut = cutLabel(el.labelInput.value);
      if (cut !== el.labelInput.value) el.labelInput.value = cut;
    };
    el.labelInput.addEventListener('input', e => {
      if (!e.isComposing) fitLabel();
    });
    el.labelInput.addEventListener('compositionend', fitLabel);
    el.labelInput.addEventListener('keydown', e => {
      if (e.key === 'Enter') el.labelInput.blur();
    });
    // A code scanned again while the page is open changes only the fragment: no new page loads.
    window.addEventListener('hashchange', () => {
      if (location.hash) pair();
    });
    // A phone waking up has often lost its stream; it need not wait for the next retry.
    document.addEventListener('visibilitychange', () => {
      if (!document.hidden && st.screen === 'lost') retryNow();
    });
  }

  function pair() {
    takeToken();
    if (token) retryNow();
    else show('nocode');
  }

  writeFixedTexts();
  wire();
  pair();
})();
