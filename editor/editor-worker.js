// The game's solver, off the page's thread: the level editor's module (editor-web), searching
// the whole game as one, as `orbit-level solve 1 2` does: level 1 from the game's start, then
// level 2 from wherever and whenever level 1 can be won. The level editor solves with it, and
// the game's page finds par with it. It posts its progress (at most every 100 ms, from the
// solver's own progress) and the game's verdict. A search is synchronous, so it cannot be told
// to stop: the page ends it by terminating this worker and starting another.
//
// The module is loaded once. A page that has compiled it already (the editor, for its own
// use) posts it first, { module: WebAssembly.Module }, and the worker only instantiates it;
// when the first message is anything else, the worker fetches and compiles the module itself.
"use strict";

let ready = null; // the module, once the first message has said where it comes from

function load(compiled) {
  importScripts("editor-web.js");
  const options = {
    onSolveProgress(frame, states, seconds, best) {
      postMessage({ type: "progress", frame, states, seconds, best });
    },
  };
  if (compiled)
    options.instantiateWasm = (imports, receive) => {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
      return {};
    };
  const made = createEditor(options);
  made.then(() => postMessage({ type: "ready" }),
            (error) => postMessage({ type: "failed", text: String(error?.message ?? error) }));
  return made;
}

@ORBIT_MODULE_MEMORY@
// { levels: [bytes of level file 1, of 2], timeLimit (solve's own when not given) } -> the
// game's "verdict" (its text and status as solve gives them; the fewest frames found and
// whether they are proven fewest; each level's part of the plan and where that level starts,
// when the game is won), then "done".
async function search(data) {
  const m = await ready;
  for (const [index, bytes] of data.levels.entries()) {
    const read = withText(m, String(index + 1), (name) =>
      withBytes(m, bytes, (at) => m._editor_open(index + 1, name, at, bytes.length, bytes.length, 0)));
    if (read < 0) {
      postMessage({ type: "error", text: m.UTF8ToString(m._editor_message()) });
      return;
    }
  }
  const text = m.UTF8ToString(m._editor_solve_game(data.timeLimit ?? m._editor_default_time_limit()));
  const status = m._editor_game_status();
  const verdict = { type: "verdict", text, status };
  if (status === 0) {
    verdict.frames = m._editor_game_frames();
    verdict.proven = m._editor_game_proven() !== 0;
    verdict.plans = [1, 2].map((level) => ({
      plan: m.UTF8ToString(m._editor_game_plan(level)),
      angle: m._editor_game_angle(level),
      radius: m._editor_game_radius(level),
    }));
  }
  postMessage(verdict);
  postMessage({ type: "done" });
}

onmessage = ({ data }) => {
  if (!ready) {
    try {
      ready = load(data.module instanceof WebAssembly.Module ? data.module : null);
    } catch (error) {
      // The script itself could not be had (the network gone, and no copy kept).
      postMessage({ type: "failed", text: String(error?.message ?? error) });
      ready = Promise.reject(error);
      ready.catch(() => {});
      return;
    }
    ready.catch(() => {});
  }
  if (data.levels) search(data).catch(() => {});
};
