  // ---- The test build's additions (tests/web/page_hooks.js, put here by the build of
  // build-web/test/); the players' page has none of it. ----
  //   "?step" in the address: the page runs no clock; tests call orbit.step(n) to play and
  //           present exact frames, with real key events in between, and get the frames'
  //           fingerprints.
  //   "?hash": the fingerprint of every frame presented is kept (state.hashes).
  //   always:  the time each frame was presented (state.presents), the deadline it had
  //           (state.deadlines) and the main thread's milliseconds of each animation frame
  //           that presented one (state.work): the last few thousand of each.
  //           Scripted controllers in place of the browser's (orbit.gamepads): the page's
  //           navigator.getGamepads reads them.
  {
    const query = new URLSearchParams(location.search);
    Object.assign(state, { presents: [], deadlines: [], work: [], hashes: [] });
    const keep = (list, value) => {
      list.push(value);
      if (list.length > 4000) list.splice(0, 1000);
    };
    const frameHash = () => state.module.UTF8ToString(state.module._orbit_frame_hash());
    let presented = 0;

    const presentFrame = present;
    present = (now) => {
      const deadline = state.deadline;
      const goOn = presentFrame(now);
      keep(state.presents, now);
      keep(state.deadlines, deadline);
      if (query.has("hash")) state.hashes.push(frameHash());
      ++presented;
      return goOn;
    };

    const tickFrame = tick;
    tick = (now) => {
      const before = presented, began = performance.now();
      tickFrame(now);
      if (presented > before) keep(state.work, performance.now() - began);
    };

    // frame-hashes --positions START, as this build's maths computes it.
    window.orbit.positions = (start) =>
      state.module.UTF8ToString(state.module._orbit_positions(start));

    if (query.has("step")) {
      play = () => {}; // the test plays the first frame
      // Plays and presents up to n frames with the keys as they are; returns the
      // fingerprints of the frames presented.
      window.orbit.step = (n, hashing = true) => {
        const hashes = [];
        for (let i = 0; i < n && state.running; ++i) {
          if (!playFrame()) break;
          const goOn = present(performance.now());
          if (hashing) hashes.push(frameHash());
          if (!goOn) break;
        }
        return hashes;
      };
    }
  
    // Controllers as the Gamepad API shows them, scripted by the tests: connected and
    // disconnected with the browser's events, each button at a travel from 0 to 1 (pressed,
    // as Chromium says, from a tenth of it on), read through navigator.getGamepads as a
    // snapshot a call, as browsers give them.
    const scripted = []; // index -> { id, mapping, buttons: travel of each }
    const snapshot = (index, connected = true) => {
      const pad = scripted[index];
      return pad && {
        index, id: pad.id, mapping: pad.mapping, connected, timestamp: performance.now(),
        axes: [0, 0, 0, 0],
        buttons: pad.buttons.map((value) => ({ value, pressed: value >= 0.1, touched: value > 0 })),
      };
    };
    Object.defineProperty(navigator, "getGamepads", {
      configurable: true, value: () => [0, 1, 2, 3].map((index) => snapshot(index) ?? null) });
    const announce = (type, gamepad) => {
      const event = new Event(type);
      event.gamepad = gamepad;
      window.dispatchEvent(event);
    };
    window.orbit.gamepads = {
      // A pad with 17 buttons, all up; "standard" mapping unless another is named.
      connect(index, mapping = "standard", pressed = {}) {
        const buttons = Array(17).fill(0);
        for (const [b, value] of Object.entries(pressed)) buttons[b] = value;
        scripted[index] = { id: `scripted pad ${index}`, mapping, buttons };
        announce("gamepadconnected", snapshot(index));
      },
      press(index, button, value = 1) {
        scripted[index].buttons[button] = value;
      },
      release(index, button) {
        scripted[index].buttons[button] = 0;
      },
      disconnect(index) {
        const gone = snapshot(index, false);
        delete scripted[index];
        announce("gamepaddisconnected", gone);
      },
    };
  }
