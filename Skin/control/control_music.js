'use strict';
// The music section of the control page: music on, the source, the YouTube link, the folder, the
// volume, the player window and the YouTube sign-in. The application injects this file once the
// page has been parsed; it joins the page through window.controlPage.
(() => {
  const page = window.controlPage;
  const section = document.getElementById('music');
  if (!page || !section || section.dataset.ready) return;
  section.dataset.ready = '1';

  const { $, text, textOfChoice, post, setText, show, checkRadio, onRadio, touch, recent, isObject, str, num } = page;

  page.addTexts({
    musicTitle: ['음악', 'Music'],
    musicOffBadge: ['꺼짐', 'Off'],
    fold: ['음악 설정 펼치기', 'Show music settings'],
    foldUp: ['접기', 'Hide'],
    musicOn: ['실습 중 음악', 'Play music'],
    source: ['음악 출처', 'Source'],
    sourceLocked: ['실습 중에는 음악 출처와 폴더를 바꿀 수 없어요.', "The source and folder can't change while a practice runs."],
    url: ['유튜브 주소 (영상 또는 재생목록)', 'YouTube link (video or playlist)'],
    urlExample: ['https://www.youtube.com/watch?v=…', 'https://www.youtube.com/watch?v=…'],
    save: ['저장', 'Save'],
    saved: ['주소를 저장했어요', 'Link saved'],
    placement: ['플레이어 자리', 'Player window'],
    loginYes: ['유튜브: 로그인됨', 'YouTube: signed in'],
    loginNo: ['유튜브: 로그인 안 됨', 'YouTube: not signed in'],
    loginUnknown: ['유튜브: 확인 중', 'YouTube: checking'],
    login: ['유튜브 로그인…', 'YouTube sign-in…'],
    noFolder: ['아직 고른 폴더가 없어요', 'No folder chosen yet'],
    songs: [n => n + '곡', n => (n === 1 ? '1 song' : n + ' songs')],
    skipped: [n => '재생 못 하는 파일 ' + n + '개 건너뜀',
              n => (n === 1 ? "skipped 1 file that can't be played" : 'skipped ' + n + " files that can't be played")],
    chooseFolder: ['폴더 고르기…', 'Choose folder…'],
    volume: ['음악 크기', 'Music volume'],
    volDefault: [n => '실습은 ' + n + '에서 시작해요', n => 'Practices start at ' + n],
    saveVol: ['기본으로 저장', 'Save as default'],
    musicAlert: ['음악을 확인해 주세요', 'Music needs attention']
  });
  page.fillTexts(section);
  setText($('musicAlertText'), text('musicAlert'));

  const KINDS = ['none', 'loading', 'ready', 'playing', 'warn', 'error'];


  let open = false;
  let wasUnfold = false;
  let seen = false;

  function setOpen(value) {
    open = value;
    show($('musicBody'), value);
    show($('fold'), !value);
    show($('foldUp'), value);
    $('fold').setAttribute('aria-expanded', String(value));
    $('foldUp').setAttribute('aria-expanded', String(value));
  }


  let volumeHeld = false;
  let savedTimer = 0;

  function showVolume(value) {
    const slider = $('volume');
    if (slider.value !== String(value)) slider.value = String(value);
    setText($('volOut'), slider.value);
    slider.style.setProperty('--v', slider.value);
    slider.setAttribute('aria-valuetext', slider.value + '%');
  }

  function render(state) {
    const music = isObject(state.music) ? state.music : {};
    const src = isObject(state.src) ? state.src : {};
    const opt = isObject(state.opt) ? state.opt : {};
    const timer = isObject(state.timer) ? state.timer : {};
    const files = src.source === 'files';
    const running = timer.phase === 'run';

    // Opens by itself when the music needs the teacher: once per warning, so it can be folded.
    const unfold = state.unfold === true;
    const unset = files ? !str(src.folder) : music.hasURL !== true;
    if ((unfold && !wasUnfold) || (!seen && unset)) setOpen(true);
    wasUnfold = unfold;
    seen = true;

    const kind = KINDS.includes(music.kind) ? music.kind : 'none';
    const box = $('musicStatusBox');
    if (box.dataset.kind !== kind) box.dataset.kind = kind;
    setText($('musicStatus'), str(music.status));
    show(box, !!str(music.status));
    const trouble = kind === 'warn' || kind === 'error';
    if ($('musicAlert').dataset.kind !== kind) $('musicAlert').dataset.kind = kind;
    show($('musicAlert'), trouble);
    const title = files ? '' : str(music.title);
    setText($('musicSongText'), title);
    show($('musicSong'), !!title);

    const musicOn = opt.musicOn !== false;
    if (!recent('musicOn') && $('musicOn').checked !== musicOn) $('musicOn').checked = musicOn;
    setText($('musicOnText'), textOfChoice('musicOn', $('musicOn').checked));
    show($('musicOffBadge'), !musicOn);

    checkRadio('source', files ? 'files' : 'youtube');
    for (const input of document.querySelectorAll('input[name=source]')) input.disabled = running;
    show($('sourceLocked'), running);
    show($('ytPane'), !files);
    show($('filesPane'), files);

    const url = $('url');
    if (state.clearURL === true) {
      url.value = '';
      setText($('urlSaved'), text('saved'));
      clearTimeout(savedTimer);
      savedTimer = setTimeout(() => setText($('urlSaved'), ''), 4000);
    }
    const error = str(state.urlError);
    setText($('urlError'), error);
    show($('urlError'), !!error);
    if (url.getAttribute('aria-invalid') !== String(!!error)) url.setAttribute('aria-invalid', String(!!error));
    if (error) setText($('urlSaved'), '');

    checkRadio('placement', opt.placement === 'corner' ? 'corner' : 'minimized');
    const login = state.login === 'yes' || state.login === 'no' ? state.login : 'unknown';
    setText($('loginText'), text(login === 'yes' ? 'loginYes' : login === 'no' ? 'loginNo' : 'loginUnknown'));
    $('loginDot').dataset.kind = login;

    const folder = str(src.folder);
    setText($('folderName'), folder ? '“' + folder + '”' : text('noFolder'));
    const count = Math.max(0, Math.round(num(src.count, 0)));
    const skipped = Math.max(0, Math.round(num(src.skipped, 0)));
    const facts = folder ? [text('songs', count)].concat(skipped ? [text('skipped', skipped)] : []) : [];
    setText($('folderFacts'), facts.join(' · '));
    show($('folderFacts'), facts.length > 0);
    $('chooseFolder').disabled = running;

    const volume = Math.min(100, Math.max(0, Math.round(num(opt.volume, 60))));
    const volDefault = Math.min(100, Math.max(0, Math.round(num(opt.volDefault, volume))));
    if (!volumeHeld && !recent('volume')) showVolume(volume);
    setText($('volDefault'), text('volDefault', volDefault));
    $('saveVol').disabled = volume === volDefault;
  }


  $('fold').addEventListener('click', () => {
    setOpen(true);
    $('foldUp').focus();
  });
  // The page may be taller than the screen: the warning at the top leads to the section.
  $('musicAlert').addEventListener('click', () => {
    setOpen(true);
    section.scrollIntoView({ block: 'start' });
    $('foldUp').focus();
  });
  $('foldUp').addEventListener('click', () => {
    setOpen(false);
    $('fold').focus();
  });

  $('musicOn').addEventListener('change', () => {
    touch('musicOn');
    setText($('musicOnText'), textOfChoice('musicOn', $('musicOn').checked));
    post('musicOn', $('musicOn').checked ? 1 : 0);
  });
  onRadio('source', v => post('musicSource', v));
  onRadio('placement', v => post('placement', v));

  const saveURL = () => post('url', $('url').value);
  $('save').addEventListener('click', saveURL);
  $('url').addEventListener('keydown', e => {
    // Enter that ends a Korean composition only finishes the word.
    if (e.key !== 'Enter' || e.isComposing || e.keyCode === 229) return;
    e.preventDefault();
    saveURL();
  });

  $('chooseFolder').addEventListener('click', () => post('chooseFolder'));
  $('login').addEventListener('click', () => post('login'));
  $('saveVol').addEventListener('click', () => post('saveVol'));

  const slider = $('volume');
  slider.addEventListener('input', () => {
    touch('volume');
    showVolume(slider.value);
    post('volume', Number(slider.value));
  });
  slider.addEventListener('pointerdown', () => {
    volumeHeld = true;
  });
  for (const type of ['pointerup', 'pointercancel'])
    window.addEventListener(type, () => {
      if (volumeHeld) touch('volume');
      volumeHeld = false;
    });

  setOpen(false);
  show(section, true);
  page.addSection(render);
})();
