#include "music/PlayerPageHTML.h"

#include "web/ScriptLiteral.h"

namespace tavi {

namespace {

constexpr std::string_view head = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8">
<style>html,body{margin:0;padding:0;height:100%;background:#000;overflow:hidden}#p{width:100%;height:100%}</style>
</head><body><div id="p"></div>
<script>
)";

// A new player for every load, so the API's ready event fires again for each.
constexpr std::string_view script = R"(
var p = null, lastV = null;
function post(t, v) {
  try { window.webkit.messageHandlers.yt.postMessage({t: t, v: v}); } catch (e) {}
}
function vid() {
  try {
    var m = /[?&]v=([A-Za-z0-9_-]{11})/.exec(p.getVideoUrl());
    return m ? m[1] : null;
  } catch (e) { return null; }
}
function onYouTubeIframeAPIReady() { post('api', 0); }
function ready(q, list, start, index) {
  var n = 0;
  if (list) {
    var songs = null;
    try { songs = q.getPlaylist(); } catch (e) {}
    if (!songs || !songs.length) {
      post('nolist', 0);
      try { q.destroy(); } catch (e) {}
      p = null;
      return;
    }
    try { q.setLoop(true); } catch (e) {}
    if (index > 0) {
      try { q.cuePlaylist({list: list, listType: 'playlist', index: index, startSeconds: start}); } catch (e) {}
    }
    n = songs.length;
  }
  post('ready', n);
}
function stateChanged(s) {
  post('state', s);
  if (s !== 1) return;
  var v = vid();
  if (v !== null && v !== lastV) {
    lastV = v;
    post('video', v);
  }
}
function load(id, list, start, index) {
  lastV = null;
  if (p) {
    try { p.destroy(); } catch (e) {}
    p = null;
  }
  if (!document.getElementById('p')) {
    var d = document.createElement('div');
    d.id = 'p';
    document.body.appendChild(d);
  }
  var vars = {autoplay: 0, playsinline: 1, disablekb: 1, start: start, origin: ORIGIN};
  if (list) {
    vars.list = list;
    vars.listType = 'playlist';
    vars.index = index || 0;
  }
  var options = {width: '100%', height: '100%', playerVars: vars, events: {
    onReady: function (e) { ready(e.target, list, start, index); },
    onStateChange: function (e) { stateChanged(e.data); },
    onError: function (e) { post('error', e.data); },
    onAutoplayBlocked: function () { post('error', -1); }
  }};
  if (id) options.videoId = id;
  p = new YT.Player('p', options);
}
(function () {
  var s = document.createElement('script');
  s.src = API;
  s.onerror = function () { post('apifail', 0); };
  document.head.appendChild(s);
})();
</script></body></html>
)";

}  // namespace

std::string playerPageHTML(std::string_view apiScriptURL, std::string_view origin) {
  return std::string(head) + "var API = " + ScriptLiteral::text(apiScriptURL) +
         ", ORIGIN = " + ScriptLiteral::text(origin) + ";" + std::string(script);
}

}  // namespace tavi
