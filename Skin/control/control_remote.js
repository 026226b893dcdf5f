'use strict';
// "Phone remote": the switch and, while it is on, the pairing link as a QR code and as text to
// copy, the addresses a phone on the same network reaches, and New code. The application makes
// the link and draws its code; the page only shows them.
(() => {
  const page = window.controlPage;
  const section = document.getElementById('remote');
  if (!page || !section) return;

  const { $, text, post, setText, show, touch, recent, isObject, str, num } = page;

  page.addTexts({
    remoteTitle: ['휴대폰 리모컨', 'Phone remote'],
    remoteHint: ['같은 와이파이에 연결된 휴대폰에서 남은 시간을 보고 타이머를 움직여요. 휴대폰에 설치할 것은 없어요.',
                 'See the time left and drive the timer from a phone on the same Wi-Fi. Nothing to install on the phone.'],
    remoteOnYes: ['켜짐', 'On'],
    remoteOnNo: ['꺼짐', 'Off'],
    remoteFailed: ['리모컨을 켜지 못했어요. 다른 프로그램이 리모컨의 포트를 모두 쓰고 있어요. 그 프로그램을 끄고 다시 켜 보세요.',
                   'Could not turn the remote on: other programs hold the ports it uses. Close them and switch it on again.'],
    remoteLoopback: ['같은 네트워크에 연결되어 있지 않습니다. 이 컴퓨터를 휴대폰과 같은 와이파이에 연결하세요.',
                     'No network: connect this computer to the same Wi-Fi as the phone.'],
    remoteQr: ['휴대폰 리모컨을 여는 QR 코드', 'QR code that opens the phone remote'],
    remoteScan: ['휴대폰 카메라로 QR 코드를 찍으세요', "Scan the QR code with the phone's camera"],
    remoteLinkCap: ['또는 휴대폰에서 이 링크를 여세요', 'Or open this link on the phone'],
    remoteLinkHere: ['이 링크는 이 컴퓨터에서만 열려요', 'This link opens on this computer only'],
    remoteCopy: ['링크 복사', 'Copy link'],
    remoteAddresses: [port => '이 컴퓨터의 주소 (포트 ' + port + ')', port => "This computer's addresses (port " + port + ')'],
    remoteHelp: [port => '휴대폰이 열지 못하면: 둘 다 같은 와이파이인지 보세요 (손님용 와이파이는 막혀 있을 수 있어요). 방화벽에서 TCP 포트 ' + port + '를 허용하세요.',
                 port => "If the phone cannot open it: check both are on the same Wi-Fi (guest Wi-Fi may block it), and allow TCP port " + port + ' in the firewall.'],
    remoteNewCode: ['새 코드', 'New code'],
    remoteNewCodeHint: ['새 코드를 만들면 연결된 휴대폰이 모두 끊겨요. 다시 쓰려면 새 QR 코드를 찍어요.',
                        'A new code unpairs every phone; scan the new QR code to pair again.']
  });
  page.fillTexts(section);
  $('remoteQr').alt = text('remoteQr');

  const switchText = () => setText($('remoteOnText'), text($('remoteOn').checked ? 'remoteOnYes' : 'remoteOnNo'));

  // Only a picture the application drew is shown; the page's policy loads nothing else anyway.
  function showCode(qr) {
    const image = $('remoteQr');
    const src = qr.startsWith('data:image/svg+xml;base64,') ? qr : '';
    if ((image.getAttribute('src') || '') !== src) {
      if (src) image.setAttribute('src', src);
      else image.removeAttribute('src');
    }
    return !!src;
  }

  let addressesShown = '';
  function showAddresses(addresses) {
    const key = JSON.stringify(addresses);
    if (key === addressesShown) return;
    addressesShown = key;
    $('remoteAddresses').replaceChildren(...addresses.map(address => {
      const item = document.createElement('li');
      item.textContent = address;
      return item;
    }));
  }

  page.joinSection(state => {
    const remote = isObject(state.remote) ? state.remote : {};
    const on = remote.on === true;
    if (!recent('remoteOn') && $('remoteOn').checked !== on) $('remoteOn').checked = on;
    switchText();
    show($('remoteFailed'), remote.failed === true);
    show($('remoteBody'), on);
    const nearby = remote.loopbackOnly !== true;
    show($('remoteLoopback'), !nearby);
    // A code of this computer's own address would send the phone nowhere.
    show($('remoteCode'), showCode(str(remote.qr)) && nearby);
    setText($('remoteLinkCap'), text(nearby ? 'remoteLinkCap' : 'remoteLinkHere'));
    const link = str(remote.link);
    setText($('remoteLink'), link);
    $('remoteCopy').disabled = !link;
    const addresses = Array.isArray(remote.addresses) ? remote.addresses.filter(a => typeof a === 'string') : [];
    showAddresses(addresses);
    const port = num(remote.port, 0);
    show($('remoteWhere'), nearby && addresses.length > 0 && port > 0);
    setText($('remoteAddressCap'), port ? text('remoteAddresses', port) : '');
    setText($('remoteHelp'), port ? text('remoteHelp', port) : '');
    setText($('remoteNotice'), str(remote.notice));
  });

  $('remoteOn').addEventListener('change', () => {
    touch('remoteOn');
    switchText();
    post('remoteOn', $('remoteOn').checked);
  });
  $('remoteCopy').addEventListener('click', () => post('remoteCopy'));
  $('remoteNewCode').addEventListener('click', () => post('remoteNewCode'));
})();
