/*
 * Builds, as one string, the whole web page that hosts the IFrame player. The page's own script
 * loads the player API and posts "api" once it is in; after that each load() call destroys the old
 * player, makes a new one and leads to "ready", "nolist", "state", "video" or "error" reports. The
 * API address and the origin reach the script as data attributes of the body and not as text
 * pasted into it, because the policy admits inline code by digest and the script must therefore
 * stay the same for every address.
 */
#include "music/PlayerPageHTML.h"

#include "base/XmlText.h"

namespace tavi {

namespace {

constexpr std::string_view style =
    "html,body{margin:0;padding:0;height:100%;background:#000;overflow:hidden}#p{width:100%;height:100%}";

// A new player for every load, so the API's ready event fires again for each.
constexpr std::string_view script = R"(
var API = document.body.dataset.api, ORIGIN = document.body.dataset.origin;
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
)";

// The SHA-256 digests of `style` and `script`, the only inline code the page's policy lets run;
// YouTubePlayerTest fails when one of them changes without its digest.
constexpr std::string_view styleDigest = "'sha256-8H05smFWgzMmjjHzCxS+MiwpGFsJ8IuEFIYpjlSm5l8='";
// The browser hashes the exact text between the tags, so the line breaks just inside the raw
// string's parentheses count too; with a stale digest the script does not run at all.
constexpr std::string_view scriptDigest = "'sha256-H58sR8olnuZ2zF6GWJp3ux7EHBPjCN/0NSIBL9ctF5k='";

// "scheme://host:port" of an address.
std::string_view originOf(std::string_view url) {
  const auto host = url.find("://");
  return host == std::string_view::npos ? url : url.substr(0, url.find('/', host + 3));
}

}  // namespace

std::string playerPageHTML(std::string_view apiScriptURL, std::string_view origin) {
  // Scripts, frames and media only from the host of YouTube's script; nothing else loads or connects.
  const std::string youTube(originOf(apiScriptURL));
  // base-uri and form-action are named because default-src does not cover them.
  const std::string policy = "default-src 'none'; script-src " + std::string(scriptDigest) + " " + youTube +
                             "; frame-src " + youTube + "; media-src " + youTube + "; style-src " + std::string(styleDigest) +
                             "; base-uri 'none'; form-action 'none'";
  // The policy stands ahead of the style and script because a policy in a meta tag governs only
  // what follows it. Attribute values are escaped, and the browser undoes that before reading
  // them; style and script go in raw, since entities are not decoded there and would alter the
  // digests.
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n<meta http-equiv=\"Content-Security-Policy\" content=\"" +
         htmlEscaped(policy) + "\">\n<style>" + std::string(style) + "</style>\n</head><body data-api=\"" +
         htmlEscaped(apiScriptURL) + "\" data-origin=\"" + htmlEscaped(origin) +
         "\"><div id=\"p\"></div>\n<script>" + std::string(script) + "</script></body></html>\n";
}

}  // namespace tavi
