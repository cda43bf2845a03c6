// The level editor's solver, off the page's thread: the same module as the page (editor-web),
// searching level 1 from the game's start and then level 2 from where level 1's plan leaves
// the player, as `orbit-level solve 1 2` does. It posts its progress (at most every 100 ms,
// from the solver's own progress) and each level's verdict. A search is synchronous, so it
// cannot be told to stop: the page ends it by terminating this worker and starting another.
"use strict";

importScripts("editor-web.js");

const ready = createEditor({
  onSolveProgress(frame, states, seconds, best) {
    postMessage({ type: "progress", level: current, frame, states, seconds, best });
  },
});
let current = 0;

@ORBIT_MODULE_MEMORY@
// { levels: [bytes of level file 1, of 2], timeLimit } -> a "verdict" for each level solved,
// then "done".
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
  let angle = m._editor_start_angle(), radius = m._editor_start_radius();
  for (const level of [1, 2]) {
    current = level;
    const text = withText(m, String(level), (name) =>
      m.UTF8ToString(m._editor_solve(level, name, angle, radius, data.timeLimit)));
    const status = m._editor_solve_status();
    const verdict = { type: "verdict", level, text, status, angle, radius };
    if (status === 0) {
      verdict.plan = m.UTF8ToString(m._editor_plan());
      angle = m._editor_next_angle();
      radius = m._editor_next_radius();
    }
    postMessage(verdict);
    if (status !== 0) break;
  }
  postMessage({ type: "done" });
};

ready.then(() => postMessage({ type: "ready" }));
