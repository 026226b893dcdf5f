// A stand-in for YouTube's IFrame player API, served to the player page by the tests. It builds
// players as the real script does (the element is replaced, events fire later) and keeps every
// call it gets in YT.calls as {f: name, a: [arguments]}.
//
// Special identifiers: a video whose identifier starts with "error" fails with error 150 when
// played, one starting with "blocked" has its autoplay blocked; the playlist "EMPTY" has no songs,
// every other playlist the three songs of YT.songs.
// Knobs the test sets: YT.fake.pauseWhenHidden pauses a playing player when the page becomes
// hidden, as a throttled page does; YT.fake.duration is every video's length in seconds. With "?media=PATH" on this script's address, a playing player
// plays that sound file in a loop; a server that cannot change the address the page asks for
// sets window.fakeMedia in front of this script instead.
(function () {
  var media = new URL(document.currentScript.src).searchParams.get('media') || window.fakeMedia || null;
  var calls = [];
  var players = [];
  var songs = ['vidAAAAAAA1', 'vidAAAAAAA2', 'vidAAAAAAA3'];

  function record(name, args) {
    calls.push({f: name, a: Array.prototype.slice.call(args)});
  }

  function Player(element, options) {
    var self = this;
    var vars = options.playerVars || {};
    var old = typeof element === 'string' ? document.getElementById(element) : element;
    var events = options.events || {};
    var state = -1;
    var dead = false;
    var list = vars.list || null;
    var index = list ? vars.index || 0 : 0;
    // Seconds into the video when it last started or was moved, and when that was.
    var base = vars.start || 0;
    var since = 0;
    var volume = 100;
    var sound = null;
    var ending = 0;

    record('Player', [old.id, {width: options.width, height: options.height, videoId: options.videoId,
                               playerVars: vars, events: Object.keys(events)}]);
    var frame = document.createElement('div');
    frame.id = old.id;
    frame.className = 'fake-player';
    frame.style.cssText = 'width:100%;height:100%;background:#203040';
    old.parentNode.replaceChild(frame, old);
    // The page's viewport and the player's frame as the player is made.
    record('layout', [window.innerWidth, window.innerHeight, frame.offsetWidth, frame.offsetHeight]);

    function fire(name, data) {
      setTimeout(function () {
        if (!dead && events[name]) events[name]({target: self, data: data});
      }, 0);
    }
    function now() { return state === 1 ? base + (performance.now() - since) / 1000 : base; }
    function armEnd() {
      clearTimeout(ending);
      if (state === 1) ending = setTimeout(function () { setState(0); }, (YT.fake.duration - now()) * 1000);
    }
    function setState(s) {
      base = now();
      since = performance.now();
      state = s;
      armEnd();
      if (sound && s === 1) sound.play();
      else if (sound) sound.pause();
      fire('onStateChange', s);
    }
    function current() { return list ? songs[index] : options.videoId || ''; }
    function startSound() {
      if (!media || sound) return;
      sound = document.createElement('audio');
      sound.src = media;
      sound.loop = true;
      frame.appendChild(sound);
    }

    this.playVideo = function () {
      record('playVideo', arguments);
      var id = current();
      if (id.indexOf('error') === 0) return fire('onError', 150);
      if (id.indexOf('blocked') === 0) return fire('onAutoplayBlocked');
      startSound();
      setState(1);
    };
    this.pauseVideo = function () {
      record('pauseVideo', arguments);
      setState(2);
    };
    this.seekTo = function (seconds, allowSeekAhead) {
      record('seekTo', arguments);
      base = seconds;
      since = performance.now();
      armEnd();
    };
    this.setVolume = function (v) {
      record('setVolume', arguments);
      volume = v;
    };
    this.getVolume = function () { return volume; };
    this.setLoop = function (on) { record('setLoop', arguments); };
    this.cuePlaylist = function (request) {
      record('cuePlaylist', arguments);
      index = request.index || 0;
      base = request.startSeconds || 0;
      setState(5);
    };
    function moveTo(i) {
      index = i;
      base = 0;
      startSound();
      setState(-1);
      setState(1);
    }
    this.nextVideo = function () {
      record('nextVideo', arguments);
      moveTo((index + 1) % songs.length);
    };
    this.playVideoAt = function (i) {
      record('playVideoAt', arguments);
      moveTo(i);
    };
    this.getPlaylist = function () { return list ? (list === 'EMPTY' ? [] : songs.slice()) : null; };
    this.getPlaylistIndex = function () { return index; };
    this.getCurrentTime = function () { return now(); };
    this.getPlayerState = function () { return state; };
    this.getVideoUrl = function () { return 'https://www.youtube.com/watch?v=' + current(); };
    this.destroy = function () {
      record('destroy', arguments);
      dead = true;
      clearTimeout(ending);
      if (sound) sound.pause();
      if (frame.parentNode) frame.parentNode.removeChild(frame);
    };
    // Test controls, not part of the real API: fakeState(3) buffers, fakeState(0) ends.
    this.fakeState = setState;
    this.fakeHidden = function () {
      if (YT.fake.pauseWhenHidden && state === 1) setState(2);
    };

    players.push(this);
    fire('onReady');
  }

  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState !== 'hidden') return;
    players.forEach(function (player) { player.fakeHidden(); });
  });

  window.YT = {Player: Player, calls: calls, songs: songs, fake: {pauseWhenHidden: false, duration: 600}};
  setTimeout(function () {
    if (window.onYouTubeIframeAPIReady) window.onYouTubeIframeAPIReady();
  }, 0);
})();
