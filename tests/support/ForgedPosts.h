#pragma once

namespace tavi::test {

// Script for a frame inside a page: forge(message) tries every way a frame might reach the page's
// message handlers (its own, the top frame's, an event on the top window), under every handler
// name the application registers. Each attempt that fails is swallowed.
inline constexpr const char* forgeScript = R"JS(
function forge(message) {
  for (const name of ['tavi', 'ui', 'yt']) {
    try { window.webkit.messageHandlers[name].postMessage(message); } catch (e) {}
    try { top.webkit.messageHandlers[name].postMessage(message); } catch (e) {}
    try { parent.webkit.messageHandlers[name].postMessage(message); } catch (e) {}
    try { top.dispatchEvent(new CustomEvent('tavi-message:' + name, {detail: JSON.stringify(message)})); } catch (e) {}
  }
}
)JS";

}  // namespace tavi::test
