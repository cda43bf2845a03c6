  // Par: the fewest frames in which a game's two levels can be won, as `orbit-level solve 1 2`
  // finds it, by the game's own solver (the level editor's module, in editor-worker.js), off
  // the page's thread. It is asked for once a game's first frame is shown, so that it is there
  // at the game's end, and kept for each pair of level files (by the SHA-256 of their bytes,
  // in the browser's storage), so that a player waits for it once. The search is the solver's
  // with its own time limit: what it could not prove is the best known.
  // (Pasted into orbit.js when it is built; see platform/web/CMakeLists.txt.)
  const pars = new Map(); // key of a pair of level files -> Promise of what the search said

  // What is kept: { frames, proven } for a game won, { none: why } for one that cannot be.
  async function parKey(one, two) {
    if (!crypto.subtle) return null; // a page that is not secure keeps par for this visit only
    const both = new Uint8Array(8 + one.length + two.length);
    new DataView(both.buffer).setUint32(0, one.length);
    new DataView(both.buffer).setUint32(4, two.length);
    both.set(one, 8);
    both.set(two, 8 + one.length);
    const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", both));
    return "orbit-par " + [...digest].map((b) => b.toString(16).padStart(2, "0")).join("");
  }
  function keptPar(key) {
    try {
      const kept = key && JSON.parse(localStorage.getItem(key));
      if (kept && (Number.isInteger(kept.frames) || typeof kept.none === "string")) return kept;
    } catch {}
    return null;
  }
  function keepPar(key, par) {
    try {
      if (key) localStorage.setItem(key, JSON.stringify(par));
    } catch {} // storage off or full: found again next visit
  }

  // The search in a worker of its own: its verdict as kept, or why there is none.
  function searchPar(one, two) {
    return new Promise((resolve) => {
      let worker;
      const done = (par) => {
        worker?.terminate();
        resolve(par);
      };
      try {
        worker = new Worker("editor-worker.js");
      } catch (e) {
        return done({ failed: `the solver cannot start here (${e.message || e})` });
      }
      worker.onmessage = ({ data }) => {
        if (data.type === "verdict" && data.status === 0) done({ frames: data.frames, proven: data.proven });
        else if (data.type === "verdict" && data.status === 3) done({ none: "these levels cannot be won" });
        else if (data.type === "verdict") done({ failed: "the search ended before it found a way to win" });
        else if (data.type === "error") done({ failed: data.text.trim() });
        else if (data.type === "failed") done({ failed: `the solver could not be loaded (${data.text})` });
      };
      worker.onerror = (event) => {
        event.preventDefault();
        done({ failed: `the solver could not be loaded${event.message ? ` (${event.message})` : ""}` });
      };
      worker.postMessage({ levels: [one, two] });
    });
  }

  // Par for two level files: what is kept, or a search begun now (at most one for a pair).
  function findPar(one, two) {
    const id = linkFragment(one, two);
    if (!pars.has(id))
      pars.set(id, (async () => {
        const key = await parKey(one, two);
        const kept = keptPar(key);
        if (kept) return kept;
        const par = await searchPar(one, two);
        if (par.failed) pars.delete(id); // asked again with the next game
        else keepPar(key, par);
        return par;
      })());
    return pars.get(id);
  }

  // Par in the words the page shows: "par 1565", "best known 1599", or why there is none.
  function parWords(par) {
    if (!par) return "par: searching…";
    if (par.frames !== undefined) return par.proven ? `par ${par.frames}` : `best known ${par.frames}`;
    return `no par: ${par.none ?? par.failed}`;
  }
