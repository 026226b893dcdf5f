'use strict';
// "Links for your slides": the teacher's own start link, the ready links, and for each of them
// Copy, Copy as a slide button and Try; then the deck of buttons. The application makes every
// link (as its own link grammar reads it back) and names them by id; the page only shows them
// and asks for them by id.
(() => {
  const page = window.controlPage;
  const section = document.getElementById('links');
  if (!page || !section) return;

  const { $, text, post, setText, show, isObject, str } = page;

  page.addTexts({
    linksTitle: ['슬라이드에 넣을 링크', 'Links for your slides'],
    linksHint: ['링크를 발표 슬라이드에 넣으면 슬라이드 쇼에서 클릭 한 번으로 타이머가 움직여요.',
                'Put a link in your slides: one click in the slide show drives the timer.'],
    linkMin: ['시간 (분)', 'Minutes'],
    linkLabel: ['캡슐에 보일 이름 (없어도 돼요)', 'Name on the timer (optional)'],
    linkLabelExample: ['예: 모둠 토론', 'e.g. Group work'],
    linkCopy: ['복사', 'Copy'],
    linkButton: ['슬라이드 버튼으로 복사', 'Copy as a slide button'],
    linkTry: ['해 보기', 'Try'],
    linkCopyAria: [c => c + ' 링크 복사', c => 'Copy the link: ' + c],
    linkButtonAria: [c => c + ' 슬라이드 버튼으로 복사', c => 'Copy as a slide button: ' + c],
    linkTryAria: [c => c + ' 해 보기', c => 'Try: ' + c],
    linksReady: ['바로 쓰는 링크 (시작 5·10·15·20·30분, +1, +5, −1, 끝내기, 1분 시험)',
                 'Ready links (start 5, 10, 15, 20, 30 min; +1, +5, −1; end; one-minute test)'],
    linkCheck: ['링크 확인 (슬라이드에서 복사한 링크를 붙여 넣으세요)', 'Check a link (paste one copied from a slide)'],
    linkCheckExample: ['여기에 링크를 붙여 넣기', 'Paste a link here'],
    deckSave: ['버튼 슬라이드 파일로 저장…', 'Save a deck of buttons…']
  });
  page.fillTexts(section);

  const ACTS = [['linkCopy', 'linkCopyAria'], ['linkButton', 'linkButtonAria'], ['linkTry', 'linkTryAria']];

  // Three buttons that ask for the link of `item` (its data-link id) by name.
  function addActs(box) {
    for (const [act] of ACTS) {
      const button = document.createElement('button');
      button.type = 'button';
      button.className = act === 'linkTry' ? 'ghost small' : 'small';
      button.dataset.act = act;
      button.textContent = text(act);
      box.append(button);
    }
  }

  function labelActs(item, caption) {
    for (const [act, aria] of ACTS) {
      const button = item.querySelector('button[data-act="' + act + '"]');
      const name = text(aria, caption);
      if (button.getAttribute('aria-label') !== name) button.setAttribute('aria-label', name);
    }
  }

  addActs($('linkMade').querySelector('.linkActs'));

  let readyShown = '';
  function renderReady(ready) {
    const list = $('linkReady');
    const key = JSON.stringify(ready);
    if (key === readyShown) return;
    readyShown = key;
    const items = ready.map(link => {
      const item = document.createElement('li');
      item.className = 'linkItem';
      item.dataset.link = str(link.id);
      const caption = document.createElement('span');
      caption.className = 'linkCaption';
      caption.textContent = str(link.caption);
      const url = document.createElement('code');
      url.className = 'linkUrl';
      url.textContent = str(link.url);
      const acts = document.createElement('div');
      acts.className = 'linkActs';
      addActs(acts);
      item.append(caption, url, acts);
      labelActs(item, str(link.caption));
      return item;
    });
    list.replaceChildren(...items);
  }

  function renderMade(made) {
    const reason = str(made.reason);
    const item = $('linkMade');
    setText($('linkMadeUrl'), reason ? '' : str(made.url));
    setText($('linkReason'), reason);
    show($('linkReason'), !!reason);
    $('linkLabel').setAttribute('aria-invalid', String(!!reason && $('linkMin').checkValidity()));
    $('linkMin').setAttribute('aria-invalid', String(!$('linkMin').checkValidity()));
    for (const button of item.querySelectorAll('button')) button.disabled = !!reason;
    labelActs(item, str(made.caption));
  }

  page.joinSection(state => {
    const links = isObject(state.links) ? state.links : {};
    renderReady(Array.isArray(links.ready) ? links.ready.filter(isObject) : []);
    renderMade(isObject(links.made) ? links.made : {});
    const check = isObject(links.check) ? links.check : {};
    setText($('linkCheckText'), str(check.text));
    $('linkCheckText').classList.toggle('error', check.kind === 'error');
    $('linkCheck').setAttribute('aria-invalid', String(check.kind === 'error'));
    const notice = isObject(links.notice) ? links.notice : {};
    setText($('linkNotice'), str(notice.text));
    $('linkNotice').classList.toggle('bad', notice.kind === 'error');
  });

  // The form goes to the application as the teacher types; it answers with the link or the reason.
  let pending = 0;
  function make() {
    clearTimeout(pending);
    pending = setTimeout(() => {
      const raw = $('linkMin').value.trim();
      const min = raw === '' ? null : Number(raw);
      post('linkMake', { min: isFinite(min) ? min : null, label: $('linkLabel').value });
    }, 150);
  }
  // A pasted link goes to the application, which reads it as the timer would and says what it does.
  let checking = 0;
  $('linkCheck').addEventListener('input', () => {
    clearTimeout(checking);
    checking = setTimeout(() => post('linkCheck', $('linkCheck').value), 150);
  });
  $('linkMin').addEventListener('input', make);
  $('linkLabel').addEventListener('input', make);

  section.addEventListener('click', e => {
    const button = e.target.closest('button[data-act]');
    const item = button && button.closest('[data-link]');
    if (button && item && !button.disabled) post(button.dataset.act, item.dataset.link);
  });
  $('deckSave').addEventListener('click', () => post('deckSave'));
})();
