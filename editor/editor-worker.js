// The level editor's solver, off the page's thread: the same module as the page (editor-web),
// searching the whole game as one, as `orbit-level solve 1 2` does: level 1 from the game's
// start, then level 2 from wherever and whenever level 1 can be won. It posts its progress
// (at most every 100 ms, from the solver's own progress) and the game's verdict. A search is
// synchronous, so it cannot be told to stop: the page ends it by terminating this worker and
// starting another.
"use strict";

importScripts("editor-web.js");

const ready = createEditor({
  onSolveProgress(frame, states, seconds, best) {
    postMessage({ type: "progress", frame, states, seconds, best });
  },
});

@ORBIT_MODULE_MEMORY@
// { levels: [bytes of level file 1, of 2], timeLimit } -> the game's "verdict" (with each
// level's part of the plan and where that level starts, when the game is won), then "done".
onmessage = async ({ data }) => {
  const m = await ready;
  for (const [index, bytes] of data.levels.entries()) {
    const read = withText(m, String(index + 1), (name) =>
      withBytes(m, bytes, (at) => m._editor_open(index + 1, name, at, bytes.length, bytes.length, 0)));
    if (read < 0) {
      postMessage({ type: "error", text: m.UTF8ToString(m._editor_message()) });
      return;
    }
  }
  const text = m.UTF8ToString(m._editor_solve_game(data.timeLimit));
  const status = m._editor_game_status();
  const verdict = { type: "verdict", text, status };
  if (status === 0)
    verdict.plans = [1, 2].map((level) => ({
      plan: m.UTF8ToString(m._editor_game_plan(level)),
      angle: m._editor_game_angle(level),
      radius: m._editor_game_radius(level),
    }));
  postMessage(verdict);
  postMessage({ type: "done" });
};

ready.then(() => postMessage({ type: "ready" }),
           (error) => postMessage({ type: "failed", text: String(error?.message ?? error) }));
