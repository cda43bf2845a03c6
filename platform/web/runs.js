  // Runs shared by link. After a game, "Share this run" gives a link to the page that carries
  // both levels, the keys of every frame played (runs of the keys held) and the ending the run
  // claims: "#1=...&2=...&k1=...&k2=...&end=game-complete.1702", the module's own writing of it
  // (`orbit-level link` writes the same from plan files; `orbit-level unlink` turns it back).
  // Opened, such a link offers to watch the run, which the game plays again from its keys at
  // its own pace, frame for frame as it was played, or to play its levels. The module reads the
  // link and plays its keys through before anything is offered: a run whose keys do not end as
  // it claims, or that does not fit its levels, is told in plain words, as a broken link is.
  // (Pasted into orbit.js when it is built; see platform/web/CMakeLists.txt.)
  const runBox = document.getElementById("run");
  const runClaim = runBox.querySelector(".claim");
  const watchButton = document.getElementById("watch");
  const playRunLevels = document.getElementById("play-levels");
  const watchControls = document.getElementById("watching");
  const pauseButton = document.getElementById("pause");
  const nextFrameButton = document.getElementById("next-frame");
  const shareButton = document.getElementById("share");
  const shared = document.getElementById("shared");

  // A run's link names the keys of level 1; a level link does not.
  const isRunLink = (hash) => /^#?(.*&)?k1=/.test(hash);

  // The link of the game just played, once asked for.
  function offerShare() {
    shareButton.hidden = state.watching !== null || state.module._orbit_recorded_levels() === 0;
    shared.hidden = true;
  }
  function withdrawShare() {
    shareButton.hidden = true;
    shared.hidden = true;
  }
  shareButton.addEventListener("click", () => {
    const m = state.module;
    const fragment = m.UTF8ToString(m._orbit_run_fragment());
    if (!fragment) return;
    const url = `${location.href.replace(/#.*$/, "")}#${fragment}`;
    const link = shared.querySelector("a");
    link.href = url;
    link.textContent = `a link to this run (${url.length} characters)`;
    shared.querySelector(".copied").textContent = "";
    shared.hidden = false;
    navigator.clipboard?.writeText(url).then(
      () => (shared.querySelector(".copied").textContent = ", copied"), () => {});
  });

  // The page's address holds a run: what it claims is offered, to watch or to play its
  // levels; or why it cannot be watched. (newGame has ended any game on and hidden its
  // buttons.)
  function openRun() {
    const m = state.module;
    withdrawPlans();
    withdrawShare();
    withdrawResult();
    showMessage("");
    const levels = linkedLevels(location.hash);
    state.levels = Array.isArray(levels) ? levels : [null, null];
    const opened = withText(m, location.hash, (at) => m._orbit_open_run(at));
    if (opened < 0) {
      showMessage(`This run cannot be watched: ${m.UTF8ToString(m._orbit_message())}`);
      runClaim.textContent = "";
      watchButton.hidden = true;
      playRunLevels.hidden = !Array.isArray(levels);
    } else {
      runClaim.textContent = `A run on these levels: ${m.UTF8ToString(m._orbit_run_claim())}.`;
      watchButton.hidden = false;
      watchButton.textContent = "Watch";
      playRunLevels.hidden = false;
    }
    watchControls.hidden = true;
    runBox.hidden = false;
    askForPar();
    (watchButton.hidden ? playRunLevels : watchButton).focus();
  }

  // The run played again in the canvas, at the game's pace, from its keys.
  function watch() {
    const m = state.module;
    runBox.hidden = true;
    withdrawResult();
    showMessage("");
    forgetHolders();
    if (m._orbit_watch_start() < 0) {
      end("error");
      return;
    }
    state.watching = { paused: false };
    state.running = true;
    watchControls.hidden = false;
    pauseButton.textContent = "Pause";
    nextFrameButton.disabled = true;
    play();
  }
  watchButton.addEventListener("click", watch);
  // The levels of the run, as a level link: a game on them begins.
  playRunLevels.addEventListener("click", () => {
    const [one, two] = state.levels;
    if (one && two) location.hash = linkFragment(one, two);
  });

  // Paused, the frame computed next waits; "Next frame" shows it and computes the one after.
  // Going on, the waiting frame is shown at once and the pace counts from it.
  function pauseOrGoOn() {
    const watching = state.watching;
    if (!watching || !state.running) return;
    watching.paused = !watching.paused;
    pauseButton.textContent = watching.paused ? "Go on" : "Pause";
    nextFrameButton.disabled = !watching.paused;
    if (watching.paused) return;
    const now = performance.now();
    if (present(now) && playFrame()) state.deadline = state.module._orbit_pacer_start(now);
    if (state.running) frameRequest = requestAnimationFrame(tick);
  }
  pauseButton.addEventListener("click", pauseOrGoOn);
  nextFrameButton.addEventListener("click", () => {
    if (state.watching?.paused && state.running && present(performance.now())) playFrame();
  });

  // The end of a watched run: its ending and par, and the run offered again.
  function watchEnded() {
    watchControls.hidden = true;
    watchButton.textContent = "Watch again";
    watchButton.hidden = false;
    playRunLevels.hidden = false;
    runBox.hidden = false;
  }
