// The page's half of orbit in the browser: it fetches the level files beside the page, feeds
// key events to the game, runs one frame at each frame's deadline on animation frames, and
// puts the pixels the game's rasteriser drew on the canvas. The game itself (rules, drawing,
// keyboard state) is the WebAssembly module, the same code as on the desktop.
//
// With "?step" in the address the page runs no clock: tests call orbit.step(n) to present
// and play exact frames, with real key events in between.
"use strict";

(function () {
  const SIZE = 640;
  // The game's codes for the keys it knows. KeyboardEvent.key follows the keyboard layout,
  // as the game's codes do (an AZERTY player's A key is "a").
  const CODES = { a: 65, A: 65, s: 83, S: 83, Escape: 27 };
  const ENDINGS = ["none", "quit", "speed-out", "obstacle", "game-complete"];

  // 60 frames a second on a millisecond clock: periods of 16, 17, 17 ms, 1000 ms per 60
  // frames. A frame that is late moves the deadline to the present: lost time is never
  // caught up.
  class Pacer {
    start(now) {
      this.deadline = Math.floor(now);
      this.carry = 0;
    }
    advance(now) {
      this.deadline += 16;
      this.carry += 40;
      if (this.carry >= 60) {
        this.carry -= 60;
        this.deadline += 1;
      }
      if (this.deadline < now) this.deadline = Math.floor(now);
    }
  }

  const canvas = document.getElementById("game");
  const context = canvas.getContext("2d");
  const messageBox = document.getElementById("message");
  const again = document.getElementById("again");
  const stepping = new URLSearchParams(location.search).has("step");

  const state = {
    module: null,
    running: false, // a game is on
    pending: false, // a frame is computed and waits for its deadline
    ending: null, // how the last game ended: one of ENDINGS, or "error"
    message: "",
    presents: [], // performance.now() of each frame presented (the last few thousand)
    deadlines: [], // the deadline each of those frames had
    work: [], // main-thread milliseconds of each animation frame that presented and played
    pacer: new Pacer(),
  };
  let image = null;

  function showMessage(text) {
    state.message = text;
    messageBox.textContent = text;
  }

  // Both level files, fetched anew for each game so that a level maker's edit is picked up.
  async function fetchLevels(m) {
    for (const level of [1, 2]) {
      let reason = null;
      try {
        const response = await fetch(String(level), { cache: "no-store" });
        if (response.ok) {
          const bytes = new Uint8Array(await response.arrayBuffer());
          const at = m._malloc(Math.max(1, bytes.length));
          m.HEAPU8.set(bytes, at);
          m._orbit_set_level(level, at, bytes.length);
          m._free(at);
          continue;
        }
        reason = response.status === 404 ? "No such file or directory"
                                          : `HTTP ${response.status} ${response.statusText}`.trim();
      } catch (e) {
        reason = String(e.message || e);
      }
      const size = m.lengthBytesUTF8(reason) + 1;
      const text = m._malloc(size);
      m.stringToUTF8(reason, text, size);
      m._orbit_set_level_error(level, text);
      m._free(text);
    }
  }

  function draw() {
    const m = state.module;
    const pixels = m._orbit_pixels();
    if (!pixels) return;
    if (!image || image.data.buffer !== m.HEAPU8.buffer || image.at !== pixels) {
      image = new ImageData(new Uint8ClampedArray(m.HEAPU8.buffer, pixels, SIZE * SIZE * 4),
                            SIZE, SIZE);
      image.at = pixels;
      context.putImageData(image, 0, 0);
      return;
    }
    const count = m._orbit_change_count();
    if (count < 0) {
      context.putImageData(image, 0, 0);
      return;
    }
    const boxes = new Int32Array(m.HEAP32.buffer, m._orbit_changes(), count * 4);
    for (let i = 0; i < count; ++i) {
      const [x0, y0, x1, y1] = boxes.subarray(4 * i, 4 * i + 4);
      context.putImageData(image, 0, 0, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    }
  }

  function end(ending) {
    state.running = false;
    state.pending = false;
    state.ending = ending;
    if (ending === "error") showMessage(state.module.UTF8ToString(state.module._orbit_message()));
    // The rules end the game without a word. A page cannot close its window: the last frame
    // stays, and the player may start again.
    again.hidden = false;
    if (!stepping) again.focus();
  }

  // Plays the next frame up to its presenting; false when it ended the game.
  function playFrame() {
    const result = state.module._orbit_frame();
    if (result === 0) {
      state.pending = true;
      return true;
    }
    end(result < 0 ? "error" : ENDINGS[result]);
    return false;
  }

  // Presents the waiting frame; false when Esc ended the game.
  function present(now) {
    state.pending = false;
    const quit = state.module._orbit_present();
    draw();
    state.presents.push(now);
    state.deadlines.push(state.pacer.deadline);
    if (state.presents.length > 4000) {
      state.presents.splice(0, 1000);
      state.deadlines.splice(0, 1000);
    }
    if (quit) end("quit");
    return !quit;
  }

  // One animation frame: the waiting frame is presented on the animation frame nearest its
  // deadline (animation frames come about every 16.7 ms), at most one frame each time.
  function tick(now) {
    if (!state.running) return;
    if (state.pending && now >= state.pacer.deadline - 8) {
      const began = performance.now();
      if (present(now) && playFrame()) state.pacer.advance(now);
      state.work.push(performance.now() - began);
      if (state.work.length > 4000) state.work.splice(0, 1000);
    }
    if (state.running) requestAnimationFrame(tick);
  }

  async function newGame() {
    const m = state.module;
    again.hidden = true;
    showMessage("");
    state.ending = null;
    await fetchLevels(m);
    if (m._orbit_start() < 0) {
      end("error");
      return;
    }
    state.running = true;
    if (stepping) return;  // the test plays the first frame
    if (!playFrame()) return;
    canvas.focus();
    state.pacer.start(performance.now());
    state.pacer.advance(performance.now());
    requestAnimationFrame(tick);
  }

  function onKey(event, down) {
    const code = CODES[event.key];
    if (code === undefined || event.ctrlKey || event.altKey || event.metaKey) return;
    if (!state.module || event.target === again) return;
    event.preventDefault();
    state.module._orbit_key(code, down ? 1 : 0, event.repeat ? 1 : 0);
  }

  // Losing the focus, or the page being hidden, lets go of every key and forgets every
  // press, as the game's window does on the desktop; so does getting the focus back.
  function onFocusChange() {
    if (state.module) state.module._orbit_focus_changed();
  }

  document.addEventListener("keydown", (e) => onKey(e, true));
  document.addEventListener("keyup", (e) => onKey(e, false));
  window.addEventListener("blur", onFocusChange);
  window.addEventListener("focus", onFocusChange);
  document.addEventListener("visibilitychange", onFocusChange);
  again.addEventListener("click", () => newGame());

  // What tests and curious players can reach from the console.
  window.orbit = {
    state,
    // Stepping mode: plays and presents up to n frames with the keys as they are; returns
    // the fingerprints of the frames presented.
    step(n, hashing = true) {
      const m = state.module;
      m._orbit_hashing(hashing ? 1 : 0);
      const hashes = [];
      for (let i = 0; i < n && state.running; ++i) {
        if (!playFrame()) break;
        const goOn = present(performance.now());
        if (hashing) hashes.push(m.UTF8ToString(m._orbit_frame_hash()));
        if (!goOn) break;
      }
      return hashes;
    },
    newGame,
    ready: createOrbit().then((m) => {
      state.module = m;
      return newGame();
    }),
  };
})();
