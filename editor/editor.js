// The level editor's page: levels 1 and 2 edited with the mouse or the keyboard, checked on
// every edit, solved in a worker, played, saved, opened and shared. The page keeps the list
// of objects being edited and the editor's chrome (the selection, the pointer's coordinates,
// undo and redo); the module (editor-web, tools/web_editor.cpp) is orbit-level's own code and
// does everything else: the picture, the warnings, the level file's bytes and text, reading
// an opened file, the solver's verdict and the plan's track, and the game playing a plan.
"use strict";

(function () {
  const SIZE = 640;
  const PICK = 14; // how near an object's centre a click takes it (editor chrome)
  const $ = (id) => document.getElementById(id);
  const picture = $("picture").getContext("2d");
  const overlayCanvas = $("overlay");
  const overlay = overlayCanvas.getContext("2d");

  const state = {
    module: null,
    shown: 1, // the level on the arena
    levels: { 1: [], 2: [] }, // objects in file order: { obstacle: 0 or 1, x, y }, coins first
    selected: -1, // index in the shown level's list
    undo: [],
    redo: [],
    revision: 0, // counts the edits, so a verdict knows whether it is still about these levels
    solve: null, // the search under way: { worker, revision }
    plans: {}, // level -> { plan, angle, radius }: its part of the last search's game plan
    verdicts: "", // the last search's verdict on the game
    solvedRevision: -1,
    watching: null,
    pointer: null,
  };
  let worker = null; // a worker with the module loaded, ready for the next search

  // --- the module ---

@ORBIT_MODULE_MEMORY@

  // The page's list of a level handed to the module.
  function hand(level) {
    const m = state.module;
    const list = state.levels[level];
    const at = m._malloc(Math.max(1, list.length * 12));
    const view = new Int32Array(m.HEAP32.buffer, at, list.length * 3);
    list.forEach((o, i) => view.set([o.obstacle, o.x, o.y], 3 * i));
    const result = m._editor_set_objects(level, at, list.length);
    m._free(at);
    return result;
  }
  // The module's level taken as the page's list.
  function take(level) {
    const m = state.module;
    const count = m._editor_object_count(level);
    const view = new Int32Array(m.HEAP32.buffer, m._editor_objects(level), count * 3);
    const list = [];
    for (let i = 0; i < count; ++i) list.push({ obstacle: view[3 * i], x: view[3 * i + 1], y: view[3 * i + 2] });
    state.levels[level] = list;
  }

  // The level file of a level (as `orbit-level pack` writes it), and its text.
  function levelBytes(level) {
    const m = state.module;
    const size = m._editor_encode(level);
    return new Uint8Array(m.HEAPU8.buffer, m._editor_bytes(), size).slice();
  }
  function levelText(level) {
    return state.module.UTF8ToString(state.module._editor_text(level));
  }

  function put(pixels) {
    const m = state.module;
    picture.putImageData(new ImageData(new Uint8ClampedArray(m.HEAPU8.buffer, pixels, SIZE * SIZE * 4).slice(), SIZE, SIZE), 0, 0);
  }

  // --- drawing ---

  function drawPicture() {
    const m = state.module;
    const plan = state.plans[state.shown];
    let pixels = 0;
    if (plan && $("show-track").checked && state.solvedRevision === state.revision)
      pixels = withText(m, plan.plan, (at) => m._editor_render_track(state.shown, at, plan.angle, plan.radius));
    if (!pixels) pixels = m._editor_render(state.shown);
    put(pixels);
  }

  function drawOverlay() {
    overlay.clearRect(0, 0, SIZE, SIZE);
    const o = state.levels[state.shown][state.selected];
    if (o) {
      overlay.lineWidth = 2;
      overlay.strokeStyle = "#4af";
      overlay.setLineDash([4, 3]);
      overlay.strokeRect(o.x - 15.5, o.y - 15.5, 31, 31);
    }
    if (state.pointer) {
      overlay.setLineDash([]);
      overlay.strokeStyle = "rgba(170, 170, 255, 0.5)";
      overlay.lineWidth = 1;
      const [x, y] = state.pointer;
      overlay.beginPath();
      overlay.moveTo(x + 0.5, y - 6);
      overlay.lineTo(x + 0.5, y + 7);
      overlay.moveTo(x - 6, y + 0.5);
      overlay.lineTo(x + 7, y + 0.5);
      overlay.stroke();
    }
  }

  function name(o, list) {
    const kind = o.obstacle ? "obstacle" : "coin";
    const n = list.filter((p, i) => p.obstacle === o.obstacle && i <= list.indexOf(o)).length;
    return `${kind} ${n} at (${o.x}, ${o.y})`;
  }

  function drawList() {
    const list = state.levels[state.shown];
    const items = list.map((o, i) => {
      const li = document.createElement("li");
      const b = document.createElement("button");
      b.className = o.obstacle ? "obstacle" : "coin";
      b.textContent = name(o, list);
      b.setAttribute("aria-pressed", String(i === state.selected));
      b.addEventListener("click", () => select(i));
      li.append(b);
      return li;
    });
    $("objects").replaceChildren(...items);
    const o = list[state.selected];
    $("x").value = o ? o.x : "";
    $("y").value = o ? o.y : "";
    for (const id of ["delete", "earlier", "later", "x", "y"]) $(id).disabled = !o;
    $("undo").disabled = state.undo.length === 0;
    $("redo").disabled = state.redo.length === 0;
    $("objects").querySelector('[aria-pressed="true"]')?.scrollIntoView({ block: "nearest" });
  }

  function drawWarnings() {
    const m = state.module;
    const text = withText(m, String(state.shown), (at) => m.UTF8ToString(m._editor_check(state.shown, at)));
    const box = $("warnings");
    box.textContent = text;
    box.classList.toggle("none", m._editor_warning_count() === 0);
    state.warningsStale = false;
  }

  function shareLink() {
    const fragment = linkFragment(levelBytes(1), levelBytes(2));
    $("link").value = new URL("index.html", location.href).href + fragment;
    $("editor-link").href = fragment;
  }

  // Everything the levels show, after an edit. check takes a while on a level of many coins
  // (a tenth of a second for 70), so while an object is dragged the warnings wait for the
  // drag to end: the drag is one edit.
  function refresh() {
    drawPicture();
    drawOverlay();
    drawList();
    if (drag) state.warningsStale = true;
    else drawWarnings();
    shareLink();
    showWatch();
  }
  function showWatch() {
    $("watch").disabled = !state.watching &&
      !(state.plans[1] && state.plans[2] && state.solvedRevision === state.revision);
  }

  // --- editing ---

  // An undo step: the lists of the levels an edit changed (the shown one, or both when a link
  // replaced them), and the level shown and the selection then.
  const copy = (level) => state.levels[level].map((o) => ({ ...o }));
  function snapshot(levels = [state.shown]) {
    return { shown: state.shown, selected: state.selected,
             lists: Object.fromEntries(levels.map((level) => [level, copy(level)])) };
  }
  function restore(s) {
    for (const [level, list] of Object.entries(s.lists)) {
      state.levels[level] = list;
      hand(Number(level));
    }
    showLevel(s.shown, s.selected);
  }

  // Makes an edit of the shown level: `change` alters its list; the module takes it, or the
  // edit is refused (more than a level file holds) and nothing changes.
  function edit(change, { merge = null } = {}) {
    if (state.watching) stopWatching("");
    const before = snapshot();
    change(state.levels[state.shown]);
    if (hand(state.shown) < 0) {
      restore(before);
      showMessage("A level holds at most 255 coins and 255 obstacles.");
      return false;
    }
    if (!(merge && state.mergeKey === merge)) state.undo.push(before);
    state.mergeKey = merge;
    state.redo = [];
    state.revision++;
    refresh();
    return true;
  }

  function stepBack(from, to) {
    const s = from.pop();
    if (!s) return;
    if (state.watching) stopWatching("");
    to.push({ ...snapshot(Object.keys(s.lists).map(Number)), shown: s.shown });
    state.mergeKey = null;
    state.revision++;
    restore(s);
  }

  function select(i) {
    state.selected = i;
    state.mergeKey = null;
    drawOverlay();
    drawList();
  }

  // An object added where asked: coins at the end of the coins, obstacles at the end of all.
  function add(obstacle, x, y) {
    let at = 0;
    const added = edit((list) => {
      at = obstacle ? list.length : list.filter((o) => !o.obstacle).length;
      list.splice(at, 0, { obstacle: obstacle ? 1 : 0, x, y });
    });
    if (added) select(at);
  }

  function moveTo(i, x, y, merge) {
    const clamp = (v) => Math.max(0, Math.min(65535, Math.round(v)));
    edit((list) => {
      list[i] = { ...list[i], x: clamp(x), y: clamp(y) };
    }, { merge });
  }

  function removeSelected() {
    const i = state.selected;
    if (i < 0) return;
    edit((list) => list.splice(i, 1));
    select(Math.min(i, state.levels[state.shown].length - 1));
  }

  // Moves the selection one place earlier or later in the list, within its group.
  function reorder(step) {
    const list = state.levels[state.shown];
    const i = state.selected, j = i + step;
    if (i < 0 || j < 0 || j >= list.length || list[j].obstacle !== list[i].obstacle) return;
    edit((l) => {
      [l[i], l[j]] = [l[j], l[i]];
    });
    select(j);
  }

  function showLevel(level, selected = -1) {
    state.shown = level;
    document.querySelector(`input[name="level"][value="${level}"]`).checked = true;
    state.selected = selected < state.levels[level].length ? selected : -1;
    refresh();
  }

  // --- the mouse ---

  function where(event) {
    const r = overlayCanvas.getBoundingClientRect();
    return [Math.floor(((event.clientX - r.left) * SIZE) / r.width),
            Math.floor(((event.clientY - r.top) * SIZE) / r.height)];
  }

  // The object under a point: the last drawn of those near it.
  function pick([x, y]) {
    const list = state.levels[state.shown];
    for (let i = list.length - 1; i >= 0; --i)
      if (Math.abs(list[i].x - x) <= PICK && Math.abs(list[i].y - y) <= PICK) return i;
    return -1;
  }

  let drag = null;
  overlayCanvas.addEventListener("mousedown", (event) => {
    if (!state.module || event.button !== 0) return;
    event.preventDefault();
    overlayCanvas.focus();
    const p = where(event);
    const hit = pick(p);
    if (hit < 0) {
      add(event.shiftKey || toolIsObstacle(), p[0], p[1]);
      return;
    }
    select(hit);
    const o = state.levels[state.shown][hit];
    drag = { index: hit, dx: o.x - p[0], dy: o.y - p[1], key: Symbol("drag") };
  });
  window.addEventListener("mousemove", (event) => {
    const p = where(event);
    const inside = p[0] >= 0 && p[1] >= 0 && p[0] < SIZE && p[1] < SIZE;
    state.pointer = inside ? p : null;
    $("pointer").textContent = inside ? `(${p[0]}, ${p[1]})` : "(x, y)";
    if (drag) {
      const o = state.levels[state.shown][drag.index];
      const x = Math.max(0, Math.min(SIZE - 1, p[0] + drag.dx)), y = Math.max(0, Math.min(SIZE - 1, p[1] + drag.dy));
      if (o.x !== x || o.y !== y) moveTo(drag.index, x, y, drag.key);
    } else if (state.module) drawOverlay();
  });
  window.addEventListener("mouseup", () => {
    drag = null;
    state.mergeKey = null;
    if (state.warningsStale) drawWarnings();
  });

  function toolIsObstacle() {
    return document.querySelector('input[name="tool"]:checked').value === "obstacle";
  }

  // --- the keyboard ---

  document.addEventListener("keydown", (event) => {
    if (!state.module) return;
    const inField = event.target instanceof HTMLInputElement && event.target.type !== "radio" && event.target.type !== "checkbox";
    const ctrl = event.ctrlKey || event.metaKey;
    if (ctrl && !inField && event.key.toLowerCase() === "z") {
      event.preventDefault();
      if (event.shiftKey) stepBack(state.redo, state.undo);
      else stepBack(state.undo, state.redo);
      return;
    }
    if (ctrl && !inField && event.key.toLowerCase() === "y") {
      event.preventDefault();
      stepBack(state.redo, state.undo);
      return;
    }
    if (event.target !== overlayCanvas || ctrl || event.altKey) return;
    const nudges = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    const o = state.levels[state.shown][state.selected];
    if (event.key in nudges && o) {
      event.preventDefault();
      const step = event.shiftKey ? 10 : 1;
      const [dx, dy] = nudges[event.key];
      state.mergeKey = null;
      moveTo(state.selected, o.x + dx * step, o.y + dy * step);
    } else if ((event.key === "Delete" || event.key === "Backspace") && o) {
      event.preventDefault();
      removeSelected();
    } else if (event.key === "1" || event.key === "2") {
      showLevel(Number(event.key));
    }
  });

  // --- the controls ---

  for (const radio of document.querySelectorAll('input[name="level"]'))
    radio.addEventListener("change", () => showLevel(Number(radio.value)));
  $("add-coin").addEventListener("click", () => add(false, 320, 320));
  $("add-obstacle").addEventListener("click", () => add(true, 320, 320));
  $("delete").addEventListener("click", removeSelected);
  $("earlier").addEventListener("click", () => reorder(-1));
  $("later").addEventListener("click", () => reorder(1));
  $("undo").addEventListener("click", () => stepBack(state.undo, state.redo));
  $("redo").addEventListener("click", () => stepBack(state.redo, state.undo));
  for (const axis of ["x", "y"])
    $(axis).addEventListener("change", () => {
      // Digits only: an emptied field, or one the browser could not read as a number ("12e"),
      // is "" here, not 0; anything else a level file cannot hold is refused too.
      const o = state.levels[state.shown][state.selected];
      const text = $(axis).value.trim();
      const v = Number(text);
      if (!o || !/^\d+$/.test(text) || v > 65535) return drawList();
      moveTo(state.selected, axis === "x" ? v : o.x, axis === "y" ? v : o.y);
    });
  $("show-track").addEventListener("change", drawPicture);

  function showMessage(text) {
    $("message").textContent = text;
  }

  // --- solving, in a worker ---

  // A worker is made ahead of its search, and may fail to load (its script, the module or its
  // WebAssembly not to be had: the network gone since the page was loaded): that is noted on
  // it, and told when a search is asked of it, or at once if one already is.
  function newWorker() {
    const made = new Worker("editor-worker.js");
    made.loaded = false;
    made.failed = null;
    // The worker instantiates the module this page compiled, rather than fetching and
    // compiling it a second time.
    compiled.then((module) => made.postMessage({ module }), () => made.postMessage({}));
    const fail = (why) => {
      made.failed ??= why;
      if (state.solve?.worker === made) cannotSolve(made);
    };
    made.addEventListener("message", ({ data }) => {
      if (data.type === "ready") made.loaded = true;
      else if (data.type === "failed") fail(data.text);
    });
    // A script that cannot be had gives a bare error event; one that failed as it ran, its text.
    made.addEventListener("error", (event) => {
      event.preventDefault();
      fail(event.message || "");
    });
    worker = made;
  }
  // The search's worker failed: before its module was ready, the search cannot start.
  function cannotSolve(failed) {
    failed.terminate();
    if (worker === failed) worker = null;
    const why = failed.failed ? ` (${failed.failed})` : "";
    finishSolve("");
    $("verdict").textContent = failed.loaded
      ? `the search stopped: ${failed.failed || "its worker failed"}`
      : `the search cannot start: the solver could not be loaded${why}; is the network there?`;
  }

  function solve() {
    if (state.solve) return;
    // A worker that could not load is tried anew: the network may be back.
    if (!worker || worker.failed !== null) newWorker();
    const revision = state.revision;
    const solving = { worker, revision };
    state.solve = solving;
    state.plans = {};
    state.verdicts = "";
    $("verdict").textContent = "";
    $("progress").textContent = "solving…";
    $("solve").disabled = true;
    $("cancel").disabled = false;
    drawPicture();
    showWatch();
    worker.onmessage = ({ data }) => {
      if (state.solve !== solving) return;
      if (data.type === "progress") {
        // orbit-level solve's progress line, as it shows it on a terminal.
        const best = data.best ? `; a plan of ${data.best} frames found` : "";
        $("progress").textContent =
          `the game: frame ${data.frame}, ${data.states} states, ${data.seconds.toFixed(1)} s${best}`;
      } else if (data.type === "verdict") {
        state.verdicts = data.text;
        $("verdict").textContent = state.verdicts;
        // When won, each level's part of the game's plan, from the start the game gives it.
        data.plans?.forEach((part, i) => (state.plans[i + 1] = part));
      } else if (data.type === "error") {
        $("verdict").textContent = data.text;
        finishSolve("");
      } else if (data.type === "done") {
        finishSolve("");
        state.solvedRevision = solving.revision;
        if (solving.revision !== state.revision)
          $("verdict").textContent = `${state.verdicts}(the levels were edited during the search: its track is not shown)`;
        drawPicture();
        showWatch();
      }
    };
    worker.postMessage({ levels: [levelBytes(1), levelBytes(2)], timeLimit: state.module._editor_default_time_limit() });
  }

  function finishSolve(progress) {
    state.solve = null;
    $("progress").textContent = progress;
    $("solve").disabled = false;
    $("cancel").disabled = true;
  }

  // A search cannot be asked to stop: its worker is ended, and a new one made for the next.
  function cancel() {
    if (!state.solve) return;
    state.solve.worker.terminate();
    worker = null;
    finishSolve("cancelled");
    $("verdict").textContent = state.verdicts;
    newWorker();
  }
  $("solve").addEventListener("click", solve);
  $("cancel").addEventListener("click", cancel);

  // --- play and watch ---

  $("play").addEventListener("click", () => {
    shareLink();
    window.open($("link").value, "_blank");
  });

  // The solver's plans played by the game itself, one frame each 1/60 s on the arena.
  function watch() {
    const m = state.module;
    if (state.watching) return stopWatching("");
    const plan = state.plans[1].plan + state.plans[2].plan;
    let result = withText(m, plan, (at) => m._editor_watch_start(at));
    const start = performance.now();
    let frames = 1;
    state.watching = true;
    $("watch").textContent = "Stop watching";
    const tick = (now) => {
      if (!state.watching) return;
      while (result === 0 && frames < ((now - start) * 60) / 1000 + 1) {
        result = m._editor_watch_frame();
        frames++;
      }
      const pixels = m._editor_watch_pixels();
      if (pixels) put(pixels);
      $("watching").textContent = `level ${m._editor_watch_level()}, frame ${frames}`;
      if (result !== 0) {
        const said = result < 0 ? m._editor_message() : m._editor_watch_report(result);
        return stopWatching(m.UTF8ToString(said), false);
      }
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }
  function stopWatching(text, redraw = true) {
    state.watching = null;
    $("watch").textContent = "Watch the plans";
    $("watching").textContent = text;
    showWatch();
    if (redraw) drawPicture();
  }
  $("watch").addEventListener("click", watch);

  // --- files ---

  function download(name, bytes) {
    const link = document.createElement("a");
    link.download = name;
    link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }
  $("save-1").addEventListener("click", () => download("1", levelBytes(1)));
  $("save-2").addEventListener("click", () => download("2", levelBytes(2)));
  $("save-1-txt").addEventListener("click", () => download("1.txt", levelText(1)));
  $("save-2-txt").addEventListener("click", () => download("2.txt", levelText(2)));

  // The level a file goes to: "1" or "1.txt" to level 1, "2" or "2.txt" to level 2, any
  // other name to the level shown.
  function levelFor(name) {
    const match = /^([12])(\.txt)?$/.exec(name);
    return match ? Number(match[1]) : state.shown;
  }

  // Bytes for a level, read by the module as orbit-level reads a file of that name (`textToo`:
  // a level text too, as `play` takes a level; otherwise a level file only, as the game reads
  // one; `size` < 0: more than these bytes, how many not known): the level is replaced, or
  // stays as it was and the command line's error is shown. Returns the undo step that takes
  // the level back, or null.
  function read(level, name, bytes, size, textToo) {
    const m = state.module;
    const result = withText(m, name, (at) => withBytes(m, bytes, (data) =>
      m._editor_open(level, at, data, bytes.length, size, textToo ? 1 : 0)));
    const said = m.UTF8ToString(m._editor_message());
    if (result < 0) return { before: null, said };
    if (state.watching) stopWatching("");
    const before = snapshot([level]);
    take(level);
    return { before, said };
  }
  // A file the user opened: one step to undo.
  function open(level, name, bytes, size) {
    const { before, said } = read(level, name, bytes, size, true);
    if (!before) return { ok: false, said };
    state.undo.push(before);
    state.redo = [];
    state.revision++;
    return { ok: true, said };
  }

  async function openFiles(files) {
    const said = [];
    let last = state.shown;
    for (const file of files) {
      // No more than a level text may hold, and one byte more to tell that it is larger.
      const bytes = new Uint8Array(await file.slice(0, 1048577).arrayBuffer());
      const level = levelFor(file.name);
      const result = open(level, file.name, bytes, file.size);
      said.push(result.said);
      if (result.ok) last = level;
    }
    showMessage(said.join(""));
    showLevel(last);
  }
  $("open").addEventListener("change", () => {
    openFiles([...$("open").files]);
    $("open").value = "";
  });
  document.addEventListener("dragover", (e) => {
    e.preventDefault();
    document.body.classList.add("dropping");
  });
  document.addEventListener("dragleave", () => document.body.classList.remove("dropping"));
  document.addEventListener("drop", (e) => {
    e.preventDefault();
    document.body.classList.remove("dropping");
    if (e.dataTransfer?.files.length) openFiles([...e.dataTransfer.files]);
  });

  // --- the link ---

@ORBIT_LINK@
@ORBIT_FIRST_BYTES@
  $("copy").addEventListener("click", () => {
    navigator.clipboard?.writeText($("link").value).catch(() => {});
    $("link").select();
  });

  // The first bytes of a level file beside the page, read as the game reads them: no more
  // than a level holds and one byte more (a server may send without end); null when there is
  // none to be had.
  async function fetchLevel(level) {
    try {
      const response = await fetch(String(level), { cache: "no-store" });
      if (!response.ok) return null;
      const most = state.module._editor_largest_level_file() + 1;
      const bytes = await firstBytes(response, most);
      return { bytes, size: bytes.length < most ? bytes.length : -1 };
    } catch {
      return null;
    }
  }

  // The levels of the address's link, or (`beside`) the level files beside the page: each read
  // as a level file, as the game's page reads it. Those that can be read replace the levels
  // being edited; returns the undo step that takes them all back (null if none changed).
  async function linkOrBeside(beside) {
    const linked = linkedLevels(location.hash);
    if (linked && !Array.isArray(linked)) {
      // The game's page would refuse this link, in these words; the levels stay as they were.
      showMessage(`Cannot open level file "${linked.level}": ${linked.reason}\n`);
      return null;
    }
    const given = linked ? linked.map((bytes) => ({ bytes, size: bytes.length }))
                         : beside ? await Promise.all([1, 2].map(fetchLevel)) : [];
    const said = [], before = snapshot([]);
    for (const [index, file] of given.entries()) {
      if (!file) continue;
      const result = read(index + 1, String(index + 1), file.bytes, file.size, false);
      said.push(result.said);
      Object.assign(before.lists, result.before?.lists);
    }
    showMessage(said.join(""));
    return Object.keys(before.lists).length ? before : null;
  }

  // A new link in the address is an edit of both levels: one step to undo. The search, the
  // verdict, the track and Watch were about the levels it replaces, and go with them.
  window.addEventListener("hashchange", async () => {
    if (!state.module || !linkedLevels(location.hash)) return;
    const before = await linkOrBeside(false);
    if (!before) return;
    cancel();
    state.verdicts = "";
    $("verdict").textContent = "";
    $("progress").textContent = "";
    state.plans = {};
    state.undo.push(before);
    state.redo = [];
    state.revision++;
    showLevel(state.shown);
  });

  // The module, compiled once: this page instantiates it, and so does each solver's worker.
  const compiled = WebAssembly.compileStreaming(fetch("editor-web.wasm"))
    .catch(async () => WebAssembly.compile(await (await fetch("editor-web.wasm")).arrayBuffer()));
  function instantiateWasm(imports, receive) {
    compiled.then(async (module) => receive(await WebAssembly.instantiate(module, imports), module))
      .catch((e) => ($("message").textContent = `The editor cannot start here: ${e.message || e}`));
    return {};
  }

  window.editor = {
    state,
    ready: createEditor({ instantiateWasm }).then(async (m) => {
      state.module = m;
      await linkOrBeside(true); // where the editing starts: nothing to undo
      showLevel(1);
      newWorker();
    }).then(() => {
      // Kept for use without a network, with the game's page: the same worker keeps both.
      if ("serviceWorker" in navigator)
        navigator.serviceWorker.register("service-worker.js").catch(() => {});
    }),
  };
})();
