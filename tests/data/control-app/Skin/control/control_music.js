// Injected by the host at document end: records what it found, so a test sees the order.
window.musicScript = {tavi: window.TAVI || null, page: !!document.getElementById('test')};
