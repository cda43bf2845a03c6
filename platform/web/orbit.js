// The page's half of orbit in the browser: it fetches the level files beside the page, feeds
// key events and the touch controls to the game, runs one frame at each frame's deadline on
// animation frames, and puts the pixels the game's rasteriser drew on the canvas. The game
// itself (rules, drawing, keyboard state) is the WebAssembly module, the same code as on the
// desktop. Once the first game is on, a service worker keeps the page for offline play.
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
  const pads = new Map([...document.querySelectorAll(".pad")].map((p) => [+p.dataset.key, p]));

  const state = {
    module: null,
    running: false, // a game is on
    pending: false, // a frame is computed and waits for its deadline
    starting: false, // the game's first frame waits for the first animation frame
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

  // A level file's bytes, no more than a level can hold (as the desktop reads it): a server
  // that answers with something endless is not waited for.
  async function readAtMost(response, limit) {
    const out = new Uint8Array(limit);
    if (!response.body) return out.subarray(0, 0);
    const reader = response.body.getReader();
    let length = 0;
    while (length < limit) {
      const { done, value } = await reader.read();
      if (done) return out.subarray(0, length);
      const take = Math.min(value.length, limit - length);
      out.set(value.subarray(0, take), length);
      length += take;
    }
    reader.cancel().catch(() => {});
    return out;
  }

  async function loadLevels(m, answers) {
    for (const [index, answer] of answers.entries()) {
      const level = index + 1;
      let reason = null;
      try {
        const response = await answer;
        if (response instanceof Error) throw response;
        if (response.ok) {
          const bytes = await readAtMost(response, m._orbit_largest_level_file());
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
    // A game's first frame is shown on the first animation frame there is; its deadline is then.
    if (state.starting) {
      state.starting = false;
      state.pacer.start(now);
    }
    if (state.pending && now >= state.pacer.deadline - 8) {
      const began = performance.now();
      if (present(now) && playFrame()) state.pacer.advance(now);
      state.work.push(performance.now() - began);
      if (state.work.length > 4000) state.work.splice(0, 1000);
    }
    if (state.running) requestAnimationFrame(tick);
  }

  async function newGame(levels = window.orbitAskForLevels()) {
    const m = state.module;
    again.hidden = true;
    showMessage("");
    state.ending = null;
    await loadLevels(m, levels);
    if (m._orbit_start() < 0) {
      end("error");
      return;
    }
    forgetHolders();  // a new game reads nothing held before it
    state.running = true;
    if (stepping) return;  // the test plays the first frame
    if (!playFrame()) return;
    canvas.focus();
    state.starting = true;
    requestAnimationFrame(tick);
  }

  // Who holds each key: the keyboard ("key") and each pointer (a finger, a pen, a mouse)
  // held on its control. Every new holder is a press; the game sees the key let go when
  // its last holder lets go, so that a finger and a key, or two fingers, on one key do not
  // let go of each other.
  const holders = new Map(); // code -> Set of holders
  const pointers = new Map(); // pointerId -> the code of the control it holds

  function showHeld(code) {
    pads.get(code)?.classList.toggle("held", (holders.get(code)?.size ?? 0) > 0);
  }
  function take(code, holder) {
    if (!holders.has(code)) holders.set(code, new Set());
    holders.get(code).add(holder);
    state.module._orbit_key(code, 1, 0);
    showHeld(code);
  }
  function letGo(code, holder) {
    const held = holders.get(code);
    held?.delete(holder);
    if (!held?.size) state.module._orbit_key(code, 0, 0);
    showHeld(code);
  }
  function forgetHolders() {
    holders.clear();
    pointers.clear();
    for (const code of pads.keys()) showHeld(code);
  }

  // A release always releases. A press with Ctrl or Alt steers, as on the desktop (and the
  // browser does not also select or save the page); a press with Meta (Command, the Windows
  // key) is the system's: macOS sends no release for a key pressed with it.
  function onKey(event, down) {
    const code = CODES[event.key];
    if (code === undefined || !state.module) return;
    if (!down) {
      letGo(code, "key");
      return;
    }
    if (event.metaKey || event.target === again) return;
    event.preventDefault();
    if (event.repeat) state.module._orbit_key(code, 1, 1);
    else take(code, "key");
  }

  // A pointer pressed on a control holds its key until it is lifted, leaves the control or
  // is cancelled by the system; coming back onto the control takes a new touch.
  function onPointerDown(event, code) {
    event.preventDefault(); // no focus change, no text selection, no mouse events after
    if (!state.module || event.button !== 0) return;
    pointers.set(event.pointerId, code);
    take(code, event.pointerId);
  }
  function onPointerGone(event, code) {
    if (pointers.get(event.pointerId) !== code) return;
    pointers.delete(event.pointerId);
    letGo(code, event.pointerId);
  }
  // A touch or a pen stays with the control it started on (browsers capture it there), so
  // whether it has slid off is told by where it is.
  function onPointerMove(event, code) {
    const r = event.currentTarget.getBoundingClientRect();
    const x = event.clientX, y = event.clientY;
    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) onPointerGone(event, code);
  }

  // Losing the focus, or the page being hidden, lets go of every key and every control and
  // forgets every press, as the game's window does on the desktop; so does getting the focus
  // back. A finger still on a control must be lifted and put down anew.
  function onFocusChange() {
    if (!state.module) return;
    forgetHolders();
    state.module._orbit_focus_changed();
  }

  document.addEventListener("keydown", (e) => onKey(e, true));
  document.addEventListener("keyup", (e) => onKey(e, false));
  for (const [code, pad] of pads) {
    pad.addEventListener("pointerdown", (e) => onPointerDown(e, code));
    for (const type of ["pointerup", "pointercancel", "pointerleave"])
      pad.addEventListener(type, (e) => onPointerGone(e, code));
    pad.addEventListener("pointermove", (e) => onPointerMove(e, code));
    pad.addEventListener("contextmenu", (e) => e.preventDefault());
  }

  // The controls show where the main pointer is coarse (a finger), unless the player chose.
  const touchBox = document.getElementById("touch");
  const coarse = matchMedia("(pointer: coarse)");
  function chosen() {
    try {
      return localStorage.getItem("orbit-touch-controls");
    } catch {
      return null; // storage is off: follow the pointer
    }
  }
  function showControls() {
    const on = chosen() === null ? coarse.matches : chosen() === "on";
    document.documentElement.classList.toggle("touch", on);
    touchBox.checked = on;
  }
  touchBox.addEventListener("change", () => {
    try {
      localStorage.setItem("orbit-touch-controls", touchBox.checked ? "on" : "off");
    } catch {}
    document.documentElement.classList.toggle("touch", touchBox.checked);
  });
  coarse.addEventListener("change", showControls);
  showControls();
  window.addEventListener("blur", onFocusChange);
  window.addEventListener("focus", onFocusChange);
  document.addEventListener("visibilitychange", onFocusChange);
  again.addEventListener("click", () => newGame());

  // The module index.html compiled while the page was read; or, failing that, compiled here.
  function instantiateWasm(imports, receive) {
    (window.orbitModule ?? Promise.reject(new Error("no module")))
      .catch(async () => WebAssembly.compile(await (await fetch("orbit-web.wasm")).arrayBuffer()))
      .then(async (module) => receive(await WebAssembly.instantiate(module, imports), module))
      .catch((e) => showMessage(`The game cannot start here: ${e.message || e}`));
    return {};
  }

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
    ready: createOrbit({ instantiateWasm }).then((m) => {
      state.module = m;
      return newGame(window.orbitFirstLevels); // asked for by index.html
    }).then(() => {
      if ("serviceWorker" in navigator)
        navigator.serviceWorker.register("service-worker.js").catch(() => {});
    }),
  };
})();
