'use strict';
// The past-practices section of the control page: one day of the lecture log as a picture, the
// days before and after it, and saving the picture. The application sends the day's model to
// lectureView.update (its picture is SVG the application drew) and hears {a: 'lecture', v: where}
// and {a: 'lectureSave', v: format}. Injected once the page has been parsed, like the music section.
(() => {
  const page = window.controlPage;
  const foot = document.querySelector('.foot');
  if (!page || !foot || document.getElementById('lecture')) return;

  const { $, text, post, setText, show, isObject, str, num } = page;

  page.addTexts({
    lectureTitle: ['지난 실습', 'Past practices'],
    lectureOpen: ['펼치기', 'Show'],
    lectureClose: ['접기', 'Hide'],
    lecturePrev: [d => '이전 날 ' + d, d => 'Earlier day ' + d],
    lectureNext: [d => '다음 날 ' + d, d => 'Later day ' + d],
    lectureNone: ['아직 실습 기록이 없어요. 실습을 하면 여기에 그날의 그림이 생겨요.',
                  'No practices yet. Once you run one, its day shows here.'],
    lectureSvg: ['SVG로 저장', 'Save as SVG'],
    lecturePng: ['PNG로 저장', 'Save as PNG'],
    lectureSaved: [f => '저장했어요: ' + f, f => 'Saved: ' + f],
    lectureFailed: [f => '저장하지 못했어요: ' + f, f => 'Could not save: ' + f],
    lectureKeys: ['왼쪽·오른쪽 화살표 키로도 날을 옮겨요', 'The left and right arrow keys move between days too'],
    endEarly: ['일찍 끝냄', 'ended early'],
    endUnrecorded: ['끝 기록 없음', 'end not recorded'],
    endRunning: ['진행 중', 'running'],
    practiceMinutes: [n => n + '분', n => n + ' min'],
    markChanged: [d => (d > 0 ? '+' : '−') + Math.abs(d) + '분', d => (d > 0 ? '+' : '−') + Math.abs(d) + ' min'],
    markWarn10: ['10분 알림', '10-minute warning'],
    markWarn5: ['5분 알림', '5-minute warning']
  });

  const style = document.createElement('link');
  style.rel = 'stylesheet';
  style.href = 'control_lecture.css';
  document.head.append(style);

  const section = document.createElement('section');
  section.id = 'lecture';
  section.className = 'card';
  section.setAttribute('aria-labelledby', 'lectureTitle');
  section.innerHTML = `
    <div class="stepHead">
      <h2 id="lectureTitle" data-t="lectureTitle"></h2>
      <button id="lectureOpen" type="button" class="link" aria-controls="lectureBody" aria-expanded="false"></button>
    </div>
    <div id="lectureBody" class="lectureBody" hidden>
      <div class="lectureNav">
        <button id="lecturePrev" type="button" class="ghost small" aria-describedby="lectureKeys">‹</button>
        <span id="lectureDay" class="lectureDay" aria-live="polite"></span>
        <button id="lectureNext" type="button" class="ghost small" aria-describedby="lectureKeys">›</button>
      </div>
      <p id="lectureKeys" class="soft small lectureKeys" data-t="lectureKeys"></p>
      <div id="lecturePicture" class="lecturePicture" role="img" aria-labelledby="lectureDay lectureSummary"></div>
      <p id="lectureSummary" class="srOnly"></p>
      <ul id="lectureList" class="srOnly"></ul>
      <p id="lectureNone" class="soft" data-t="lectureNone" hidden></p>
      <div class="lectureSave">
        <button id="lectureSvg" type="button" class="ghost small" data-t="lectureSvg"></button>
        <button id="lecturePng" type="button" class="ghost small" data-t="lecturePng"></button>
      </div>
      <p id="lectureSaved" class="saved" role="status"></p>
    </div>`;
  foot.before(section);
  page.fillTexts(section);

  let open = false;
  let model = null;

  function setOpen(value) {
    open = value;
    show($('lectureBody'), open);
    $('lectureOpen').setAttribute('aria-expanded', String(open));
    setText($('lectureOpen'), text(open ? 'lectureClose' : 'lectureOpen'));
  }

  function go(where) {
    post('lecture', where);
  }

  function step(where) {
    if (!model || !str(model[where])) return;
    setText($('lectureSaved'), '');
    go(where);
  }

  // The picture is the application's own SVG: parsed as SVG, and anything that could run dropped.
  function showPicture(svg) {
    const box = $('lecturePicture');
    if (!svg) {
      box.replaceChildren();
      return;
    }
    const parsed = new DOMParser().parseFromString(svg, 'image/svg+xml');
    const root = parsed.documentElement;
    if (!root || root.nodeName !== 'svg') {
      box.replaceChildren();
      return;
    }
    for (const node of root.querySelectorAll('script, foreignObject')) node.remove();
    box.replaceChildren(document.importNode(root, true));
  }

  function endingText(ending) {
    return ending === 'early' ? text('endEarly') : ending === 'unrecorded' ? text('endUnrecorded')
      : ending === 'running' ? text('endRunning') : '';
  }

  function markText(mark) {
    if (mark.kind === 'changed') return text('markChanged', num(mark.delta, 0));
    return mark.kind === 'warn10' ? text('markWarn10') : mark.kind === 'warn5' ? text('markWarn5') : '';
  }

  function showList(practices) {
    const items = practices.filter(isObject).map(p => {
      const item = document.createElement('li');
      item.dataset.ending = str(p.ending);
      const marks = Array.isArray(p.marks) ? p.marks.filter(isObject).map(m => markText(m) + ' ' + str(m.at)) : [];
      item.textContent = [str(p.start) + '–' + str(p.stop), str(p.label), text('practiceMinutes', num(p.minutes, 0)),
                          endingText(p.ending), ...marks].filter(Boolean).join(', ');
      return item;
    });
    $('lectureList').replaceChildren(...items);
  }

  function render(next) {
    model = next;
    const day = str(next.day);
    const practices = Array.isArray(next.practices) ? next.practices : [];
    show($('lectureNone'), !day);
    show($('lecturePicture'), !!day);
    setText($('lectureDay'), str(next.title) || day);
    setText($('lectureSummary'), str(next.summary));
    showList(practices);
    showPicture(str(next.svg));
    for (const [id, where, key] of [['lecturePrev', 'prev', 'lecturePrev'], ['lectureNext', 'next', 'lectureNext']]) {
      const target = str(next[where]);
      const button = $(id);
      // Not disabled: a disabled button would drop the keyboard focus at the first or last day.
      button.setAttribute('aria-disabled', String(!target));
      button.setAttribute('aria-label', target ? text(key, target) : text(key, '').trim());
      button.title = target;
    }
    $('lectureSvg').disabled = !day;
    $('lecturePng').disabled = !day;
  }

  window.lectureView = {
    update(next) {
      if (isObject(next)) render(next);
    },
    saved(result) {
      if (!isObject(result)) return;
      const file = str(result.file);
      const node = $('lectureSaved');
      node.className = result.ok === true ? 'saved' : 'error';
      setText(node, text(result.ok === true ? 'lectureSaved' : 'lectureFailed', file));
    },
    // What the page shows, for tests and for a look from outside.
    state() {
      return {
        open,
        day: model ? str(model.day) : '',
        bars: [...document.querySelectorAll('#lecturePicture .bar')].map(b => ({
          ending: b.dataset.ending, start: b.dataset.start, stop: b.dataset.stop, minutes: Number(b.dataset.minutes)
        })),
        marks: [...document.querySelectorAll('#lecturePicture .mark')].map(m => m.dataset.kind + (m.dataset.delta || '')),
        list: [...document.querySelectorAll('#lectureList li')].map(li => li.textContent)
      };
    }
  };

  // Closed, the application stops reading the log for it.
  $('lectureOpen').addEventListener('click', () => {
    setOpen(!open);
    go(open ? (model && str(model.day)) || 'latest' : 'close');
  });
  $('lecturePrev').addEventListener('click', () => step('prev'));
  $('lectureNext').addEventListener('click', () => step('next'));
  $('lectureSvg').addEventListener('click', () => post('lectureSave', 'svg'));
  $('lecturePng').addEventListener('click', () => post('lectureSave', 'png'));
  $('lectureBody').addEventListener('keydown', e => {
    if (e.target instanceof HTMLInputElement) return;
    const where = e.key === 'ArrowLeft' || e.key === 'PageUp' ? 'prev'
      : e.key === 'ArrowRight' || e.key === 'PageDown' ? 'next' : '';
    if (!where) return;
    e.preventDefault();
    step(where);
  });
  setOpen(false);
})();
