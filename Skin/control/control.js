'use strict';
// The control page. The application pushes its whole state into ui.update (once after the
// messages and changes of a turn of its main loop, and every second that changed it) and hears the teacher's choices as {a, v} messages on the "ui" handler; the
// choices of each setting, with their texts in both languages, come with that state. The music
// section is added by control_music.js, which the application injects when the document has been
// parsed; the page announces itself once that has run.
(() => {
  const TAVI = window.TAVI && typeof window.TAVI === 'object' ? window.TAVI : null;
  const EN = !!TAVI && TAVI.lang === 'en';
  const APP = EN ? (typeof TAVI.app === 'string' && TAVI.app ? TAVI.app : 'Velmora') : '타비 타이머';

  // Korean and English, Korean first; a function takes the values the text is made with.
  const TEXTS = {
    menu: ['메뉴', 'Menu'],
    idle: ['실습 없음', 'No timer'],
    idleHint: ['아래에서 시작하거나 단축키를 눌러요', 'Start one below or with a shortcut'],
    minLeft: ['분 남음', 'min left'],
    until: [end => end + '까지', end => 'until ' + end],
    bigEnd: ['끝', "Time's up"],
    endedAt: ['종료 시각', 'Ended at'],
    minus1: ['1분 빼기', 'One minute less'],
    plus1: ['1분 더하기', 'One minute more'],
    finishRun: ['끝내기', 'End'],
    finishEnd: ['캡슐 닫기', 'Close timer'],
    showCap: ['타이머 원래 크기로', 'Restore timer size'],
    startTitle: ['실습 시작', 'Start a practice'],
    minutes: ['실습 시간', 'Length'],
    minUnit: ['분', 'min'],
    presets: ['빠른 선택', 'Quick pick'],
    preset: [n => n + '분', n => n + ' min'],
    presetAria: [n => n + '분으로', n => n + ' minutes'],
    label: ['캡슐에 보일 이름', 'Name on the timer'],
    labelHint: ['(없어도 돼요, 20자까지)', '(optional, up to 20 characters)'],
    labelExample: ['예: 모둠 토론', 'e.g. Group work'],
    start: [n => n + '분 실습 시작', n => 'Start ' + n + ' min'],
    restart: [n => n + '분으로 새로 시작', n => 'Start over with ' + n + ' min'],
    startBad: ['1분에서 180분 사이로 적어 주세요', 'Enter 1 to 180 minutes'],
    setup: ['처음 준비', 'Settings'],
    testTitle: ['1분 시험 실습', 'One-minute test'],
    testHint: ['캡슐이 뜨고 음악이 나오고 끝 알림음이 울리는지 1분 만에 확인해요.',
               'See the timer appear, hear the music and the end sound, all in one minute.'],
    test: ['1분 시험 실습 시작', 'Start 1-min test'],
    testFirst: ['먼저 해 보세요', 'Try this first'],
    testDone: ['해 봤어요', 'Done before'],
    capTitle: ['타이머 캡슐', 'Timer on screen'],
    screen: ['띄울 화면', 'Display'],
    screenAuto: ['자동 (외부 화면 먼저)', 'Automatic (external display first)'],
    scale: ['크기', 'Size'],
    capLang: ['캡슐 글자', 'Timer language'],
    resetPos: ['자리 처음으로 (오른쪽 위)', 'Reset position (top right)'],
    soundTitle: ['끝 알림음', 'End sound'],
    hear: ['들어 보기', 'Preview'],
    keysTitle: ['단축키', 'Shortcuts'],
    keysHint: ['발표 프로그램을 쓰는 중에도 돼요. 더하는 키는 실습이 없을 때 그 시간만큼 새로 시작해요.',
               'They work while your slides have the keyboard. The add keys start a practice of that length when none runs.'],
    keyAdd: [n => '+' + n + '분', n => '+' + n + ' min'],
    keyTake: [n => '−' + n + '분', n => '−' + n + ' min'],
    keyEnd: ['끝내기', 'End'],
    keyWindow: ['이 창', 'This window'],
    keyFailedMark: ['등록 안 됨', 'not registered'],
    keysDeaf: ['Wayland 세션이라 발표 프로그램 같은 Wayland 창이 키보드를 잡고 있으면 단축키가 안 들려요.',
               'In this Wayland session the shortcuts go unheard while a Wayland program such as your slides has the keyboard.'],
    keysOffer: ['GNOME 설정의 단축키로 넣으면 어디서나 들려요.', "Added to GNOME's keyboard shortcuts, they work everywhere."],
    keysSetUp: ['단축키를 GNOME 설정에 넣기', "Add the shortcuts to GNOME's settings"],
    keysAreSetUp: ['단축키는 GNOME 설정으로 동작해요.', "The shortcuts run through GNOME's settings."],
    keysRemove: ['GNOME 설정에서 빼기', "Remove from GNOME's settings"],
    keysFailed: [names => '등록 안 된 키: ' + names + ' — 다른 프로그램이 이미 쓰고 있어요. 그 프로그램을 끄고 앱을 다시 켜 주세요.',
                 names => 'Shortcuts not registered: ' + names + ' — another program already uses them. Close it and restart the app.'],
    feedback: ['개선 의견 보내기', 'Send feedback'],
    quit: ['타이머 앱 끄기', 'Quit ' + APP]
  };

  const text = (key, ...args) => {
    const pair = TEXTS[key];
    if (!pair) return '';
    const chosen = EN ? pair[1] : pair[0];
    return typeof chosen === 'function' ? chosen(...args) : chosen;
  };

  // The eight shortcuts, named as the application names them, in two columns: adding, taking away.
  // The number is the shortcut's place in the application's list, where a desktop's own name for
  // it arrives (state.keys.names).
  const KEYS = [
    ['Ctrl+Alt+1', 0, () => text('keyAdd', 1)], ['Ctrl+Alt+Shift+1', 3, () => text('keyTake', 1)],
    ['Ctrl+Alt+5', 1, () => text('keyAdd', 5)], ['Ctrl+Alt+Shift+5', 4, () => text('keyTake', 5)],
    ['Ctrl+Alt+0', 2, () => text('keyAdd', 10)], ['Ctrl+Alt+Shift+0', 5, () => text('keyTake', 10)],
    ['Ctrl+Alt+X', 6, () => text('keyEnd')], ['Ctrl+Alt+M', 7, () => text('keyWindow')]
  ];
  const MIN_MINUTES = 1;
  const MAX_MINUTES = 180;

  const $ = id => document.getElementById(id);

  function post(a, v) {
    const handlers = window.webkit && window.webkit.messageHandlers;
    if (!handlers || !handlers.ui) return;
    handlers.ui.postMessage(v === undefined ? { a } : { a, v });
  }

  // Whatever the application sends goes in as text, never as markup.
  function setText(node, value) {
    const s = value === undefined || value === null ? '' : String(value);
    if (node.textContent !== s) node.textContent = s;
  }

  function show(node, shown) {
    if (node.hidden === shown) node.hidden = !shown;
  }

  const isObject = v => !!v && typeof v === 'object' && !Array.isArray(v);
  const str = v => (typeof v === 'string' ? v : '');
  const num = (v, fallback) => (typeof v === 'number' && isFinite(v) ? v : fallback);

  // Checks the radio of a group whose value the application reports; none when it names no choice.
  function checkRadio(name, value) {
    if (recent(name)) return;
    for (const input of document.querySelectorAll('input[type=radio][name="' + name + '"]')) {
      const on = input.value === value;
      if (input.checked !== on) input.checked = on;
    }
  }

  // The radios of a group may be made again when its choices change, so the page listens for them.
  function onRadio(name, send) {
    document.addEventListener('change', e => {
      const input = e.target;
      if (!(input instanceof HTMLInputElement) || input.type !== 'radio' || input.name !== name) return;
      touch(name);
      if (input.checked) send(input.value);
    });
  }

  // The choices of every setting as the application declares them: {name: [{v: value, t: [ko, en]}]}.
  let choices = {};
  const choiceList = name => (Array.isArray(choices[name]) ? choices[name].filter(isObject) : []);
  const choiceText = c => str(Array.isArray(c.t) ? c.t[EN ? 1 : 0] : '');

  // The text of the choice whose value is `value`; none when no choice has it.
  function textOfChoice(name, value) {
    const choice = choiceList(name).find(c => c.v === value);
    return choice ? choiceText(choice) : '';
  }

  // The value of a numeric choice within a hundredth of `value`, as its radio carries it.
  function nearChoice(name, value) {
    const choice = choiceList(name).find(c => typeof c.v === 'number' && Math.abs(c.v - value) < 0.01);
    return choice ? String(choice.v) : '';
  }

  // Each group's radios, made again only when its choices changed; its id is the group's prefix and
  // the value without its point ("scale-125").
  const choicesShown = new Map();
  function renderChoices(state) {
    choices = isObject(state.choices) ? state.choices : {};
    for (const group of document.querySelectorAll('[data-choices]')) {
      const name = group.dataset.choices;
      const list = choiceList(name);
      const key = JSON.stringify(list);
      if (choicesShown.get(name) === key) continue;
      choicesShown.set(name, key);
      const checked = group.querySelector('input:checked');
      const labels = list.map(c => {
        const label = document.createElement('label');
        label.className = 'opt';
        const input = document.createElement('input');
        input.type = 'radio';
        input.name = name;
        input.value = String(c.v);
        input.id = group.dataset.id + '-' + input.value.replace('.', '');
        input.checked = !!checked && checked.value === input.value;
        const span = document.createElement('span');
        span.textContent = choiceText(c);
        if ('ownLang' in group.dataset) span.lang = input.value;
        label.append(input, span);
        return label;
      });
      group.replaceChildren(...labels);
    }
  }

  // A push may have left the application before it heard of the teacher's last change; for a
  // moment after a change, pushes leave that control alone instead of flicking it back.
  const changedAt = new Map();
  const SETTLE_MS = 1200;
  function touch(key) {
    changedAt.set(key, Date.now());
  }
  function recent(key) {
    return Date.now() - (changedAt.get(key) || 0) < SETTLE_MS;
  }


  function fillTexts() {
    document.documentElement.lang = EN ? 'en' : 'ko';
    document.title = APP;
    setText($('appName'), APP);
    for (const node of document.querySelectorAll('[data-t]')) setText(node, text(node.dataset.t));
    for (const node of document.querySelectorAll('[data-t-aria]')) node.setAttribute('aria-label', text(node.dataset.tAria));
    for (const node of document.querySelectorAll('[data-t-placeholder]'))
      node.setAttribute('placeholder', text(node.dataset.tPlaceholder));
    for (const chip of document.querySelectorAll('.chip[data-min]')) {
      setText(chip, text('preset', chip.dataset.min));
      chip.setAttribute('aria-label', text('presetAria', chip.dataset.min));
    }
    setText($('quit'), text('quit'));

    const list = $('keys');
    for (const [name, id, what] of KEYS) {
      const item = document.createElement('li');
      item.dataset.key = name;
      item.dataset.id = id;
      const kbd = document.createElement('kbd');
      kbd.textContent = name;
      const label = document.createElement('span');
      label.className = 'what';
      label.textContent = what();
      item.append(kbd, label);
      list.append(item);
    }
  }


  function level(phase, remain) {
    if (phase === 'end') return 'ended';
    if (phase !== 'run') return '';
    if (remain <= 5) return 'l5';
    return remain <= 10 ? 'l10' : '';
  }

  function renderNow(state) {
    const timer = isObject(state.timer) ? state.timer : {};
    const phase = timer.phase === 'run' || timer.phase === 'end' ? timer.phase : 'hidden';
    const remain = Math.max(0, Math.round(num(timer.remain, 0)));
    const end = str(timer.end);
    const label = str(timer.label);

    const now = $('now');
    const cls = ['now', phase, level(phase, remain)].filter(Boolean).join(' ');
    if (now.className !== cls) now.className = cls;

    const big = phase === 'run' ? String(remain) : phase === 'end' ? text('bigEnd') : '';
    setText($('nowBig'), big);
    show($('nowBig'), !!big);
    setText($('nowState'), phase === 'run' ? text('minLeft') : phase === 'end' ? text('endedAt') : text('idle'));
    setText($('nowEnd'), phase === 'run' ? (end ? text('until', end) : '') : phase === 'end' ? end : text('idleHint'));
    setText($('nowLabel'), label);
    show($('nowLabel'), phase !== 'hidden' && !!label);

    show($('nowActs'), phase !== 'hidden');
    show($('minus1'), phase === 'run');
    show($('plus1'), phase === 'run');
    setText($('finish'), text(phase === 'end' ? 'finishEnd' : 'finishRun'));
    show($('showCap'), state.capHidden === true);
  }


  let minutesEdited = false;

  function wantedMinutes() {
    const value = Number($('minutes').value);
    if (!$('minutes').value.trim() || !isFinite(value)) return null;
    return Math.min(MAX_MINUTES, Math.max(MIN_MINUTES, Math.round(value)));
  }

  let running = false;

  function updateStartText() {
    const n = wantedMinutes();
    setText($('startText'), n === null ? text('startBad') : text(running ? 'restart' : 'start', n));
    $('start').disabled = n === null;
    for (const chip of document.querySelectorAll('.chip[data-min]'))
      chip.setAttribute('aria-pressed', String(Number(chip.dataset.min) === n));
  }

  function start() {
    const n = wantedMinutes();
    if (n === null) return;
    $('minutes').value = String(n);
    minutesEdited = false;
    updateStartText();
    post('start', { min: n, label: $('label').value.trim() });
  }

  function renderStart(state) {
    running = isObject(state.timer) && state.timer.phase === 'run';
    const field = $('minutes');
    // The last length started is preselected, unless the teacher is choosing another one.
    if (!minutesEdited && document.activeElement !== field) {
      const n = Math.round(num(state.minutes, 20));
      if (n >= MIN_MINUTES && n <= MAX_MINUTES && field.value !== String(n)) field.value = String(n);
    }
    updateStartText();
    const tried = state.tested === true;
    $('testCard').classList.toggle('fresh', !tried);
    show($('testBadge'), !tried);
    show($('testDone'), tried);
  }


  let screensShown = null;

  function renderCapsule(state) {
    const opt = isObject(state.opt) ? state.opt : {};
    const names = Array.isArray(opt.screens) ? opt.screens.map(str) : [];
    const select = $('screen');
    const key = JSON.stringify(names);
    if (key !== screensShown) {
      screensShown = key;
      const options = [new Option(text('screenAuto'), '0')];
      names.forEach((name, i) => options.push(new Option(name || String(i + 1), String(i + 1))));
      select.replaceChildren(...options);
    }
    const chosen = Math.round(num(opt.screen, 0));
    const value = chosen >= 1 && chosen <= names.length ? String(chosen) : '0';
    if (select.value !== value && !recent('screen')) select.value = value;

    checkRadio('scale', nearChoice('scale', num(opt.scale, 1)));
    checkRadio('lang', opt.lang === 'en' ? 'en' : 'ko');
  }

  function renderSound(state) {
    checkRadio('chime', str(state.chime));
  }

  function renderKeys(state) {
    const failed = Array.isArray(state.keysFailed) ? state.keysFailed.filter(k => typeof k === 'string') : [];
    const keys = isObject(state.keys) ? state.keys : {};
    const names = Array.isArray(keys.names) ? keys.names : [];
    for (const item of $('keys').children) {
      const bad = failed.includes(item.dataset.key);
      item.classList.toggle('failed', bad);
      const kbd = item.firstElementChild;
      const shown = str(names[Number(item.dataset.id)]) || item.dataset.key;
      setText(kbd, shown);
      const name = bad ? shown + ' (' + text('keyFailedMark') + ')' : shown;
      if (kbd.getAttribute('aria-label') !== name) kbd.setAttribute('aria-label', name);
    }
    // Where the grab is deaf, the promise that the keys work over the slides does not hold.
    show($('keysHint'), keys.deaf !== true);
    show($('keysDeaf'), keys.deaf === true);
    show($('keysOffer'), keys.offer === true);
    show($('keysAreSetUp'), keys.setUp === true);
    setText($('keysFailed'), failed.length ? text('keysFailed', failed.join(', ')) : '');
    show($('keysFailed'), failed.length > 0);
  }


  function wire() {
    const click = (id, action) => $(id).addEventListener('click', () => post(action));
    click('menu', 'menu');
    click('minus1', 'minus1');
    click('plus1', 'plus1');
    click('finish', 'finish');
    click('showCap', 'showCap');
    click('test', 'test');
    click('resetPos', 'resetPos');
    click('hear', 'hear');
    click('feedback', 'feedback');
    click('quit', 'quit');
    click('keysSetUp', 'keysSetUp');
    click('keysRemove', 'keysRemove');

    $('start').addEventListener('click', start);
    $('minutes').addEventListener('input', () => {
      minutesEdited = true;
      updateStartText();
    });
    for (const id of ['minutes', 'label'])
      $(id).addEventListener('keydown', e => {
        if (e.key === 'Enter' && !e.isComposing && e.keyCode !== 229) {
          e.preventDefault();
          start();
        }
      });
    for (const chip of document.querySelectorAll('.chip[data-min]'))
      chip.addEventListener('click', () => {
        $('minutes').value = chip.dataset.min;
        minutesEdited = true;
        updateStartText();
      });

    $('screen').addEventListener('change', () => {
      touch('screen');
      post('screen', Number($('screen').value));
    });
    onRadio('scale', v => post('scale', Number(v)));
    onRadio('lang', v => post('lang', v));
    onRadio('chime', v => post('chime', v));
  }


  const sections = [renderChoices, renderNow, renderStart, renderCapsule, renderSound, renderKeys];
  let last = null;

  function renderAll(state) {
    for (const render of sections) {
      try {
        render(state);
      } catch (e) {
        // One section that cannot read its part of the state leaves the others working.
        console.error(e);
      }
    }
  }

  let announced = false;
  function announce() {
    if (announced) return;
    announced = true;
    post('ready');
  }

  let lastHeight = 0;
  function reportSize() {
    const height = Math.ceil(document.documentElement.getBoundingClientRect().height);
    if (height === lastHeight) return;
    lastHeight = height;
    post('size', height);
  }

  window.ui = {
    update(state) {
      if (!isObject(state)) return;
      last = state;
      renderAll(state);
    }
  };

  // What control_music.js reaches: helpers, and a place for its section.
  window.controlPage = {
    EN, APP, $, text, textOfChoice, post, setText, show, checkRadio, onRadio, touch, recent, isObject, str, num,
    addTexts(table) {
      for (const key of Object.keys(table)) if (!(key in TEXTS)) TEXTS[key] = table[key];
    },
    fillTexts(root) {
      for (const node of root.querySelectorAll('[data-t]')) setText(node, text(node.dataset.t));
      for (const node of root.querySelectorAll('[data-t-placeholder]'))
        node.setAttribute('placeholder', text(node.dataset.tPlaceholder));
    },
    // Adds a section's renderer that comes with the page itself: the page is not complete yet.
    joinSection(render) {
      sections.push(render);
    },
    // Adds a section's renderer and announces the page: the music section is the last to come.
    addSection(render) {
      sections.push(render);
      if (last) {
        try {
          render(last);
        } catch (e) {
          console.error(e);
        }
      }
      announce();
    }
  };

  fillTexts();
  wire();
  updateStartText();
  new ResizeObserver(reportSize).observe(document.documentElement);
  // Without the music script (it could not be read) the page still serves everything else.
  window.addEventListener('load', () => setTimeout(announce, 0));
})();
