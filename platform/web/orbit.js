// The page's half of orbit in the browser: it fetches the level files beside the page (or
// reads both from a shared link in its address), feeds key events, the touch controls and
// the buttons of controllers (the browser's Gamepad API) to the game, runs one frame at each
// frame's deadline on animation frames, and puts the pixels the game's rasteriser drew on the
// canvas. The game itself (rules, drawing, keyboard state) is the WebAssembly module, the same
// code as on the desktop, and so are the pacer that gives each frame's deadline, the table of
// keys, the table of controller buttons, the names of the endings and the recording of a
// game, which the page offers as plan files when a game ends. Once the first game is on, a
// service worker keeps the page for offline play.
"use strict";

(function () {
  const SIZE = 640;

  const canvas = document.getElementById("game");
  const context = canvas.getContext("2d");
  // The canvas's own pixels are made now, while the module and the level files are on their
  // way: the first drawing on a canvas makes them (about 1.6 MB), and the first frame's would
  // otherwise wait for it.
  context.clearRect(0, 0, 1, 1);
  const messageBox = document.getElementById("message");
  const again = document.getElementById("again");
  const keysBox = document.getElementById("keys");
  const resultBox = document.getElementById("result");
  const pads = [...document.querySelectorAll(".pad")];

  const state = {
    module: null,
    running: false, // a game is on
    pending: false, // a frame is computed and waits for its deadline
    ending: null, // how the last game ended: the game's name for it ("quit" ...), or "error"
    message: "",
    deadline: 0, // when the waiting frame is due, by the game's pacer
    plans: [], // the last game's keys: a plan file for each level it reached
    levels: [], // the bytes of this game's level files, as the game read them (null: unread)
    par: null, // par for this game's levels, once found: what findPar gave
    watching: null, // while a shared run is watched: { paused }
  };
  let image = null;

@ORBIT_MODULE_MEMORY@
  // The game's code for a KeyboardEvent.key, from the game's table of keys; -1 for a key the
  // game does not know.
  const codes = new Map();
  function keyCode(name) {
    if (!codes.has(name)) codes.set(name, withText(state.module, name, (at) => state.module._orbit_key_code(at)));
    return codes.get(name);
  }

  function showMessage(text) {
    state.message = text;
    messageBox.textContent = text;
  }

@ORBIT_LINK@
@ORBIT_PAR@
@ORBIT_RUNS@
  // The level files of a new game: a shared link's, when the page's address holds one, or
  // else both files from beside the page (the first game's were asked for by index.html).
  function levelsOfGame(first) {
    if (window.orbitLinked()) return linkedLevels(location.hash);
    return first ?? window.orbitAskForLevels();
  }

  // Hands the game both level files: each a file's bytes (fetched by index.html, or from a
  // link), or why it could not be had (a server's refusal, an Error). The game reads no more
  // than a level can hold, as it reads files on the desktop.
  async function loadLevels(m, answers) {
    state.levels = [null, null];
    for (const [index, answer] of answers.entries()) {
      const level = index + 1;
      let reason = null;
      try {
        const given = await answer;
        if (given instanceof Error) throw given;
        if (given instanceof Uint8Array) {
          const bytes = given.subarray(0, m._orbit_largest_level_file());
          withBytes(m, bytes, (at) => m._orbit_set_level(level, at, bytes.length));
          state.levels[index] = bytes;
          continue;
        }
        reason = given.status === 404 ? "No such file or directory"
                                       : `HTTP ${given.status} ${given.statusText}`.trim();
      } catch (e) {
        reason = String(e.message || e);
      }
      withText(m, reason, (at) => m._orbit_set_level_error(level, at));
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

  // The keys of the game just ended, as plan files to download (orbit-1.plan, orbit-2.plan):
  // `orbit-level play --plan` replays them, `render --plan` draws their track.
  function offerPlans() {
    const m = state.module;
    const levels = m._orbit_recorded_levels();
    state.plans = [];
    for (let level = 1; level <= levels; ++level) {
      const text = m.UTF8ToString(m._orbit_recorded_plan(level));
      const link = document.createElement("a");
      link.download = `orbit-${level}.plan`;
      link.href = URL.createObjectURL(new Blob([text], { type: "text/plain" }));
      link.textContent = link.download;
      state.plans.push(link);
    }
    keysBox.querySelector("span").replaceChildren(...state.plans.flatMap((a, i) => i ? [" ", a] : [a]));
    keysBox.hidden = levels === 0;
  }
  function withdrawPlans() {
    for (const link of state.plans) URL.revokeObjectURL(link.href);
    state.plans = [];
    keysBox.hidden = true;
  }

  // Beside the arena, once a game has ended: how ("won in frame 1702", or the ending in the
  // words of `orbit-level play`) and par for its levels, shown when the search has it.
  function showResult(words) {
    const game = games;
    resultBox.querySelector(".ended").textContent = words;
    const parBox = resultBox.querySelector(".par");
    const asked = state.parFor;
    parBox.textContent = asked ? parWords(state.par) : "";
    resultBox.hidden = false;
    asked?.then((par) => {
      if (game === games && state.parFor === asked && !resultBox.hidden) parBox.textContent = parWords(par);
    });
  }
  function withdrawResult() {
    resultBox.hidden = true;
  }

  function end(ending) {
    const m = state.module;
    state.running = false;
    state.pending = false;
    state.ending = ending;
    if (ending === "error") showMessage(m.UTF8ToString(m._orbit_message()));
    else showResult(m.UTF8ToString(m._orbit_ending_words()));
    if (state.watching) {
      watchEnded();
      watchButton.focus();
      return;
    }
    offerPlans();
    offerShare();
    // The rules end the game without a word. A page cannot close its window: the last frame
    // stays, and the player may start again (from a controller too).
    again.hidden = false;
    again.focus();
    watchAgain();
  }

  // Plays the next frame up to its presenting; false when it ended the game.
  function playFrame() {
    const m = state.module;
    const result = m._orbit_frame();
    if (result === 0) {
      state.pending = true;
      return true;
    }
    end(result < 0 ? "error" : m.UTF8ToString(m._orbit_ending_name(result)));
    return false;
  }

  // Presents the waiting frame; false when Esc ended the game.
  function present() {
    state.pending = false;
    const quit = state.module._orbit_present();
    draw();
    if (quit) end("quit");
    return !quit;
  }

  // One animation frame: the waiting frame is presented on the animation frame nearest its
  // deadline (animation frames come about every 16.7 ms), at most one frame each time.
  function tick(now) {
    if (!state.running || state.watching?.paused) return;
    if (state.pending && now >= state.deadline - 8) presentAndPlay(now);
    if (state.running) frameRequest = requestAnimationFrame(tick);
  }

  // Presents the waiting frame at `now` and plays the next, due a frame's time after it.
  function presentAndPlay(now) {
    if (present(now) && playFrame()) state.deadline = state.module._orbit_pacer_next(now);
  }

  // A game's play: its first frame is put on the canvas at once, not on the next animation
  // frame (up to 17 ms later), and the pacer counts from that moment; then one frame each
  // deadline, on animation frames.
  function play() {
    if (!playFrame()) return;
    const now = performance.now();
    state.deadline = state.module._orbit_pacer_start(now);
    presentAndPlay(now);
    canvas.focus();
    if (state.running) frameRequest = requestAnimationFrame(tick);
  }
  let frameRequest = 0; // the animation frame asked for, if a game is on

  // A new game, on the levels of the page's address or the files beside it; a game still on
  // (the address changed during it) is left where it is. `first`: the first game's answers.
  let games = 0;
  async function newGame(first) {
    const m = state.module;
    const game = ++games;
    state.running = false;
    state.pending = false;
    cancelAnimationFrame(frameRequest);
    again.hidden = true;
    state.watching = null;
    runBox.hidden = true;
    if (isRunLink(location.hash)) return openRun();
    withdrawPlans();
    withdrawShare();
    withdrawResult();
    showMessage("");
    state.ending = null;
    const levels = levelsOfGame(first);
    if (!Array.isArray(levels)) {
      withText(m, levels.reason, (at) => m._orbit_refuse_level(levels.level, at));
      end("error");
      return;
    }
    await loadLevels(m, levels);
    if (game !== games) return; // another game began meanwhile
    if (m._orbit_start() < 0) {
      end("error");
      return;
    }
    forgetHolders();  // a new game reads nothing held before it
    state.running = true;
    play();
    askForPar();
  }

  // Par for the levels of the game now on, searched while it is played (the search has a
  // thread of its own; it begins once the game's first frame is shown).
  function askForPar() {
    const [one, two] = state.levels;
    state.par = null;
    state.parFor = one && two ? findPar(one, two) : null;
    const asked = state.parFor;
    asked?.then((par) => {
      if (state.parFor === asked) state.par = par;
    });
  }

  // Who holds each key: the keyboard ("key") and each pointer (a finger, a pen, a mouse)
  // held on its control. Every new holder is a press; the game sees the key let go when
  // its last holder lets go, so that a finger and a key, or two fingers, on one key do not
  // let go of each other.
  const holders = new Map(); // code -> Set of holders
  const pointers = new Map(); // pointerId -> the code of the control it holds

  function showHeld(code) {
    for (const pad of pads)
      if (keyCode(pad.dataset.key) === code) pad.classList.toggle("held", (holders.get(code)?.size ?? 0) > 0);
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
    keysDown.clear();
    for (const pad of pads) pad.classList.remove("held");
    forgetButtons();
  }

  // The game's key a key event stands for. A, S and Esc follow the keyboard layout: the
  // character typed decides. Where a modifier changed that character (AltGr on a Polish
  // layout makes A type "ą", Option on a Mac "å"), the character the same key types without
  // modifiers decides: the layout's, where the browser tells it, or the one the key last
  // typed alone.
  const typedAlone = new Map(); // KeyboardEvent.code -> what that key typed without modifiers
  let layout = null; // the browser's map of the layout, where it has one
  navigator.keyboard?.getLayoutMap?.().then((map) => (layout = map), () => {});
  function gameKey(event) {
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey &&
                  !event.getModifierState?.("AltGraph");
    if (plain && event.code && [...event.key].length === 1) typedAlone.set(event.code, event.key);
    const code = keyCode(event.key);
    if (code >= 0 || !event.code) return code;
    const alone = layout?.get(event.code) ?? typedAlone.get(event.code);
    return alone ? keyCode(alone) : -1;
  }

  // A release goes with the press of the same physical key (KeyboardEvent.code): whatever a
  // modifier pressed or let go meanwhile made of its character, the key it pressed is let go.
  // A release always releases. A press with Ctrl, Alt or AltGr steers, as on the desktop (and
  // the browser does not also select or save the page); a press with Meta (Command, the
  // Windows key) is the system's: macOS sends no release for a key pressed with it.
  const keysDown = new Map(); // KeyboardEvent.code -> the game's key it pressed
  function onKey(event, down) {
    if (!state.module) return;
    const physical = event.code || event.key;
    if (!down) {
      const code = keysDown.get(physical) ?? gameKey(event);
      keysDown.delete(physical);
      if (code >= 0) letGo(code, `key ${physical}`);
      return;
    }
    const code = gameKey(event);
    if (code < 0 || event.metaKey || event.target === again) return;
    event.preventDefault();
    if (event.repeat) {
      state.module._orbit_key(code, 1, 1);
      return;
    }
    const before = keysDown.get(physical);
    if (before !== undefined && before !== code) letGo(before, `key ${physical}`);
    keysDown.set(physical, code);
    take(code, `key ${physical}`);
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

  // Controllers, through the browser's Gamepad API: a pad with its "standard" mapping holds
  // the game's keys with the buttons of the game's table (the module's, platform/gamepad.h:
  // shoulders, triggers past half their travel and the D-pad's up and down steer, Back quits),
  // each button a holder of its key as a finger is. The pads are read when the game asks for
  // a key (the module calls readGamepads at A's query, for A and S, and at Esc's, once the
  // frame is presented), so a button is held exactly as a key is; a button that goes down is
  // a press, so Back's press quits as Esc's, pressed while the frame waits for its deadline
  // too. While the page has no focus or is hidden the pads steer nothing, and a button down at a
  // change of focus reads released until it is let go and pressed anew, as a key does. A pad
  // that goes away lets go of what it held. With no pad connected nothing is read.
  let buttonTable = null; // [{ button: index in the standard mapping, code: the game's key }]
  const gamepadsOn = new Set(); // the indices of the connected pads, from the browser's events
  const buttonsDown = new Map(); // "pad INDEX BUTTON" -> { code, held } (held: holding its key)
  let blurred = false;

  function readButtonTable(m) {
    buttonTable = [];
    for (let i = 0; i < m._orbit_pad_buttons(); ++i)
      buttonTable.push({ button: m._orbit_pad_button(i), code: m._orbit_pad_key(i) });
  }
  function standardPads() {
    const all = navigator.getGamepads?.() ?? []; // none where the page is not secure
    return [...all].filter((p) => p?.connected && p.mapping === "standard");
  }
  function letGoOfButton(name) {
    const down = buttonsDown.get(name);
    buttonsDown.delete(name);
    if (down?.held) letGo(down.code, name);
  }
  // Reads every pad: a button that went down holds its key while `playing` (a game is on, and
  // the page has the focus and is shown); one that went up lets go of it.
  function readGamepads(playing) {
    if (!gamepadsOn.size || !buttonTable) return;
    const m = state.module;
    const steering = playing && !blurred && !document.hidden;
    const seen = new Set();
    for (const pad of standardPads()) {
      buttonTable.forEach(({ button, code }, i) => {
        const name = `pad ${pad.index} ${button}`;
        const b = pad.buttons[button];
        const down = buttonsDown.get(name);
        seen.add(name);
        if (!b || !m._orbit_pad_pressed(i, b.pressed ? 1 : 0, b.value)) {
          letGoOfButton(name);
        } else if (!down) {
          buttonsDown.set(name, { code, held: steering });
          if (steering) take(code, name);
        } else if (down.held && !steering) {
          letGo(code, name);
          down.held = false;
        }
      });
    }
    for (const name of buttonsDown.keys()) if (!seen.has(name)) letGoOfButton(name);
  }
  // At a change of focus or a new game every button down holds nothing until let go.
  function forgetButtons() {
    for (const down of buttonsDown.values()) down.held = false;
    readGamepads(false);
  }
  window.addEventListener("gamepadconnected", (event) => {
    gamepadsOn.add(event.gamepad.index);
    watchAgain(event.gamepad.index);
  });
  window.addEventListener("gamepaddisconnected", (event) => {
    gamepadsOn.delete(event.gamepad.index);
    for (const name of buttonsDown.keys())
      if (name.startsWith(`pad ${event.gamepad.index} `)) letGoOfButton(name);
  });

  // When a game has ended, Start or the south face button (A on an Xbox pad, Cross on a
  // PlayStation's) plays again, as "Play again" does: the one starts games everywhere, the
  // other presses the button in focus. Only a press counts: a button already down when the
  // game ended or when the page got the focus back, or pressed while it had none, must be
  // let go first. A pad the page had not seen before is another matter: browsers show a pad
  // to a page only once one of its buttons is pressed there, so what such a pad holds as it
  // arrives is that press, and counts. The pads are watched on animation frames only while
  // "Play again" is shown.
  const AGAIN_BUTTONS = [9, 0];
  let againDown = null; // while watching: "INDEX BUTTON" of those down when last read
  function againButtonsDown(but = null) {
    const down = new Set();
    for (const pad of standardPads()) {
      if (pad.index === but) continue;
      for (const b of AGAIN_BUTTONS) if (pad.buttons[b]?.pressed) down.add(`${pad.index} ${b}`);
    }
    return down;
  }
  // Starts watching, or takes what is down now as down before; but for the pad that has
  // just arrived (`arrived`, its index), whose buttons down are presses.
  function watchAgain(arrived = null) {
    if (again.hidden || !gamepadsOn.size || !buttonTable) return;
    const watching = againDown !== null;
    if (arrived === null || !watching) againDown = againButtonsDown(arrived);
    else againDown = new Set([...againDown].filter((d) => !d.startsWith(`${arrived} `)));
    if (!watching) requestAnimationFrame(checkAgain);
  }
  function checkAgain() {
    if (again.hidden || !gamepadsOn.size || againDown === null) {
      againDown = null;
      return;
    }
    readGamepads(false);
    const down = againButtonsDown();
    const pressed = !blurred && !document.hidden && [...down].some((d) => !againDown.has(d));
    againDown = down;
    if (!pressed) {
      requestAnimationFrame(checkAgain);
      return;
    }
    againDown = null;
    newGame();
  }

  // Losing the focus, or the page being hidden, lets go of every key, every control and every
  // controller button and forgets every press, as the game's window does on the desktop; so
  // does getting the focus back. A finger still on a control must be lifted and put down anew.
  function onFocusChange(event) {
    if (event.type === "blur" || event.type === "focus") blurred = event.type === "blur";
    if (!state.module) return;
    forgetHolders();
    state.module._orbit_focus_changed();
    watchAgain();
  }

  document.addEventListener("keydown", (e) => onKey(e, true));
  document.addEventListener("keyup", (e) => onKey(e, false));
  for (const pad of pads) {
    // The key's code from the game's table, once the module is there.
    const code = () => (state.module ? keyCode(pad.dataset.key) : -1);
    pad.addEventListener("pointerdown", (e) => onPointerDown(e, code()));
    for (const type of ["pointerup", "pointercancel", "pointerleave"])
      pad.addEventListener(type, (e) => onPointerGone(e, code()));
    pad.addEventListener("pointermove", (e) => onPointerMove(e, code()));
    pad.addEventListener("contextmenu", (e) => e.preventDefault());
    // A press with no pointer (the keyboard on a focused control, assistive technology) is a
    // tap: Esc quits; A and S, held for no frame, do nothing.
    pad.addEventListener("click", (e) => {
      if (e.detail !== 0 || code() < 0) return;
      take(code(), "click");
      letGo(code(), "click");
    });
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
  // A new link in the address (another level maker's, or the same maker's next try) starts
  // a game on its levels at once.
  window.addEventListener("hashchange", () => {
    if (state.module) window.orbit.ready = newGame();
  });

  // The module index.html compiled while the page was read; or, failing that, compiled here.
  function instantiateWasm(imports, receive) {
    (window.orbitModule ?? Promise.reject(new Error("no module")))
      .catch(async () => WebAssembly.compile(await (await fetch("orbit-web.wasm")).arrayBuffer()))
      .then(async (module) => receive(await WebAssembly.instantiate(module, imports), module))
      .catch((e) => showMessage(`The game cannot start here: ${e.message || e}`));
    return {};
  }

  // What curious players can reach from the console.
  window.orbit = {
    state,
    newGame,
    // The module has the page read the pads when it asks for a key.
    ready: createOrbit({ instantiateWasm, pollPads: () => readGamepads(state.running) }).then((m) => {
      state.module = m;
      readButtonTable(m);
      return newGame(window.orbitFirstLevels); // asked for by index.html, unless linked
    }).then(() => {
      if ("serviceWorker" in navigator)
        navigator.serviceWorker.register("service-worker.js").catch(() => {});
    }),
  };
@ORBIT_TEST_HOOKS@})();
