// The browser build in a real headless Chromium: the page's frames against the desktop
// build's for the same key scripts, play in real time (steering, Esc, losing the focus,
// pacing), a recorded game replayed, the game's error texts on the page, levels from a
// shared link in the page's address, the figures of a long run and of the first frame, and
// the players' page without any of the tests' additions.
//
// It loads the tests' page (build-web/test/, with stepping and fingerprints) and looks into
// the players' page beside it (build-web/web/); scripts/web.sh --build makes both.
//   ORBIT_WEB_DIR=build-web/test ORBIT_BUILD_DIR=build node --test tests/web/web_test.mjs
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { closeBrowsers, launchChromium } from "./chromium.mjs";
import { MOST_OTHER_WORK, measureOtherWork, whenIdle } from "./other_work.mjs";
import { MIME, serveFolder, stopServers } from "./serve.mjs";
import { holdAsPlanned } from "./held_keys.mjs";
import { b64, linkFragment } from "./shared_link.mjs";

const WEB = path.resolve(process.env.ORBIT_WEB_DIR ?? "build-web/test");
const PLAYERS_WEB = path.resolve(process.env.ORBIT_PLAYERS_WEB_DIR ?? path.join(WEB, "../web"));
const BUILD = path.resolve(process.env.ORBIT_BUILD_DIR ?? "build");
const FRAME_HASHES = path.join(BUILD, "tests", "frame-hashes");
const ORBIT_LEVEL = path.join(BUILD, "orbit-level");
const SHOTS = process.env.ORBIT_WEB_SCREENSHOT; // where to save a picture of the page, if set
const PHONE_SHOTS = process.env.ORBIT_WEB_PHONE_SCREENSHOT; // and of the page on a phone
const FIXTURES = new URL("../fixtures/", import.meta.url);
const SERVICE_WORKER = fileURLToPath(new URL("../../scripts/service-worker.mjs", import.meta.url));

// A level file: counts, then coins and obstacles as 16-bit little-endian X, Y.
function level(coins = [], obstacles = []) {
  const out = [coins.length, obstacles.length];
  for (const [x, y] of [...coins, ...obstacles]) out.push(x & 255, x >> 8, y & 255, y >> 8);
  return Buffer.from(out);
}
const FAR_COIN = level([[1000, 1000]]); // never collected: the level can only time out

// Buttons by the browser's standard mapping, as a player names them.
const PAD = { south: 0, leftShoulder: 4, rightShoulder: 5, leftTrigger: 6, rightTrigger: 7,
              back: 8, start: 9, up: 12, down: 13 };
// The standard mapping's analog triggers: they hold only past half their travel.
const TRIGGERS = new Set([PAD.leftTrigger, PAD.rightTrigger]);

// A folder per case with the page and that case's level files, served on 127.0.0.1.
let server, base, root;
const ENDLESS = new Map(); // path -> the first bytes of a level file the server never ends

// The page's files (all but the level files; the tests' page unless another is named), then
// the case's level files.
function site(name, levels, from = WEB) {
  const dir = path.join(root, name);
  fs.mkdirSync(dir);
  for (const file of fs.readdirSync(from).filter((f) => f !== "1" && f !== "2"))
    fs.copyFileSync(path.join(from, file), path.join(dir, file));
  for (const [file, bytes] of Object.entries(levels)) fs.writeFileSync(path.join(dir, file), bytes);
  return `${base}/${name}/`;
}

let browser;
before(async () => {
  assert.ok(fs.existsSync(path.join(WEB, "orbit-web.wasm")),
            `no tests' page in ${WEB}: run scripts/web.sh --build`);
  root = fs.mkdtempSync(path.join(os.tmpdir(), "orbit-web-"));
  server = http.createServer((req, res) => {
    const endless = ENDLESS.get(new URL(req.url, "http://x").pathname);
    if (endless) {
      // A level file that never ends: its bytes, then zeros for as long as anyone reads.
      res.writeHead(200, { "Content-Type": "application/octet-stream" });
      res.write(endless);
      const more = setInterval(() => res.write(Buffer.alloc(4096)), 5);
      res.on("close", () => clearInterval(more));
      return;
    }
    const file = path.join(root, decodeURIComponent(new URL(req.url, "http://x").pathname));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      const index = path.join(file, "index.html");
      if (file.startsWith(root) && fs.existsSync(index)) {
        res.writeHead(200, { "Content-Type": "text/html" });
        return res.end(fs.readFileSync(index));
      }
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { "Content-Type": MIME[path.extname(file)] ?? "application/octet-stream" });
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  base = `http://127.0.0.1:${server.address().port}`;
  browser = await launchChromium();
});

// Whatever a failing test left open (a browser of its own, a server it had not stopped yet)
// is closed too: open, it would keep the run from ever ending.
after(async () => {
  await closeBrowsers();
  await stopServers();
  server?.closeAllConnections();
  server?.close();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

// `prepare(page)`, when given, runs before the page is loaded.
async function open(url, viewport = { width: 700, height: 800 }, prepare = null) {
  const page = await browser.newPage();
  await page.bringToFront(); // a page in the background gets few animation frames
  await page.setViewport(viewport);
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => m.type() === "error" && errors.push(`console: ${m.text()}`));
  page.requested = []; // the paths the page asked for, from the network or its service worker
  page.on("request", (r) => page.requested.push(new URL(r.url()).pathname));
  await prepare?.(page);
  await page.goto(url);
  await started(page);
  page.errors = errors;
  return page;
}

async function started(page) {
  await page.waitForFunction(() => window.orbit && window.orbit.state.module !== null);
  await page.evaluate(() => window.orbit.ready);
}

// --- the same frames as the desktop ---

// A key plan as runs: [key, frames], key "A", "S" or "-".
function planText(runs) {
  return runs.map(([key, n]) => `${key} ${n}\n`).join("");
}

function desktopFrames(levels, runs) {
  const dir = fs.mkdtempSync(path.join(root, "desktop-"));
  const files = [1, 2].map((n) => path.join(dir, String(n)));
  files.forEach((f, i) => fs.writeFileSync(f, levels[String(i + 1)] ?? Buffer.alloc(0)));
  const plan = path.join(dir, "plan");
  fs.writeFileSync(plan, planText(runs));
  const lines = execFileSync(FRAME_HASHES, [...files, plan], { encoding: "utf8" }).trim().split("\n");
  // The last line: "ending NAME", or "error TEXT" (the page's ending is then "error").
  const [, ending, message] = lines.at(-1).match(/^(?:ending (.*)|(error) (.*))$/).filter(Boolean)
    .concat([""]).slice(0, 3);
  return { hashes: lines.slice(0, -1), ending, message };
}

// The same plan played in the page with real key events; Esc is pressed before the plan's
// last frame, which ends the game after it is shown, as the desktop run does.
async function pageFrames(page, runs) {
  const held = new Set();
  const hashes = [];
  const total = runs.reduce((sum, [, n]) => sum + n, 0);
  let played = 0;
  for (const [key, n] of runs) {
    await holdAsPlanned(page, key, held);
    const before = played + n === total ? n - 1 : n;
    hashes.push(...(await page.evaluate((k) => window.orbit.step(k), before)));
    played += before;
    if (played + 1 === total) {
      await page.keyboard.press("Escape");
      hashes.push(...(await page.evaluate(() => window.orbit.step(1))));
      played += 1;
    }
  }
  for (const k of held) await page.keyboard.up(k);
  const { ending, message } = await page.evaluate(() => {
    const { ending, message } = window.orbit.state;
    return { ending, message };
  });
  return { hashes, ending, message };
}

// The scripted games every build must play to the same frames (tests/fixtures), with their
// level files and key runs made by the desktop build's orbit-level.
function scriptedGames() {
  const { games } = JSON.parse(fs.readFileSync(new URL("scripted_games.json", FIXTURES), "utf8"));
  return games.map((game) => [game.name, () => {
    const dir = fs.mkdtempSync(path.join(root, "fixture-"));
    const levels = {};
    game.levels.forEach((wanted, i) => {
      const file = path.join(dir, String(i + 1));
      if ("shipped" in wanted) {
        const bytes = fs.readFileSync(path.join(BUILD, String(wanted.shipped)));
        fs.writeFileSync(file, bytes.subarray(0, bytes.length - (wanted.short_by ?? 0)));
      } else {
        fs.writeFileSync(file + ".txt", wanted.text);
        execFileSync(ORBIT_LEVEL, ["pack", file + ".txt", file]);
      }
      levels[i + 1] = fs.readFileSync(file);
    });
    // The solver plays as many levels as the runs ask for: one plan, or plan.1 and plan.2.
    const solved = Math.max(0, ...game.runs.map((r) => r.solved ?? 0));
    const plan = path.join(dir, "plan");
    if (solved)
      execFileSync(ORBIT_LEVEL, ["solve", ...[1, 2].slice(0, solved).map((n) => path.join(dir, String(n))),
                                 "--plan-out", plan]);
    const runs = game.runs.flatMap((r) => Array.isArray(r) ? [r]
      : planRuns(fs.readFileSync(solved === 1 ? plan : `${plan}.${r.solved}`, "utf8")));
    return { levels, runs };
  }]);
}

// A plan file's runs: [key, frames].
function planRuns(text) {
  return text.split("\n").filter((l) => l && !l.startsWith("#")).map((l) => l.split(" "))
    .map(([k, n]) => [k, +n]);
}

describe("the page shows the desktop's frames", () => {
  for (const [name, make] of scriptedGames()) {
    test(name, async () => {
      const { levels, runs } = make();
      const want = desktopFrames(levels, runs);
      const page = await open(site(name.replace(/\W+/g, "-"), levels) + "?step");
      const got = await pageFrames(page, runs);
      assert.deepEqual(page.errors, []);
      assert.equal(got.ending, want.ending);
      assert.equal(got.message, want.message);
      assert.equal(got.hashes.length, want.hashes.length);
      const first = got.hashes.findIndex((h, i) => h !== want.hashes[i]);
      assert.equal(first, -1, `frame ${first + 1} differs`);
      await page.close();
    });
  }

  test("the player's position agrees with the desktop's maths at every radius", async () => {
    const page = await open(site("positions", { 1: FAR_COIN, 2: FAR_COIN }) + "?step");
    for (const start of ["0", "532.956909", "100000.5"]) {
      const want = execFileSync(FRAME_HASHES, ["--positions", start], { encoding: "utf8" })
        .trim().split("\n");
      const got = (await page.evaluate((angle) => window.orbit.positions(Number(angle)), start))
        .trim().split("\n");
      assert.equal(got.length, want.length);
      const first = got.findIndex((h, i) => h !== want[i]);
      assert.equal(first, -1, `from ${start}: frame ${first} differs`);
    }
    await page.close();
  });
});

// --- real time ---

// The white disc inside the arena: its distance from the centre, or null when not found.
async function playerDistance(page) {
  return page.evaluate(() => {
    const c = document.getElementById("game").getContext("2d");
    const d = c.getImageData(0, 0, 640, 640).data;
    let n = 0, sx = 0, sy = 0;
    for (let y = 20; y < 620; ++y)
      for (let x = 20; x < 620; ++x) {
        const dx = x + 0.5 - 320, dy = y + 0.5 - 320;
        if (dx * dx + dy * dy >= 300 * 300) continue;
        const i = (y * 640 + x) * 4;
        if (d[i] === 255 && d[i + 1] === 255 && d[i + 2] === 255) {
          ++n;
          sx += x + 0.5;
          sy += y + 0.5;
        }
      }
    return n < 200 ? null : Math.hypot(sx / n - 320, sy / n - 320);
  });
}

async function framesShown(page) {
  return page.evaluate(() => window.orbit.state.presents.length);
}

async function waitFrames(page, count) {
  const start = await framesShown(page);
  await page.waitForFunction((n) => window.orbit.state.presents.length >= n, { timeout: 20000 },
                             start + count);
}

describe("play in real time", () => {
  test("holding A moves the player out; Esc ends the game and offers another", async () => {
    const page = await open(site("realtime", { 1: FAR_COIN, 2: FAR_COIN }));
    await waitFrames(page, 10);
    const start = await playerDistance(page);
    assert.ok(start !== null && start < 20, `start ${start}`);
    await page.keyboard.down("a");
    await waitFrames(page, 60);
    await page.keyboard.up("a");
    await waitFrames(page, 2);
    const out = await playerDistance(page);
    assert.ok(out > start + 40, `${start} -> ${out}`);
    assert.equal(await page.$eval("#again", (b) => b.hidden), true);
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => window.orbit.state.ending !== null);
    assert.equal(await page.evaluate(() => window.orbit.state.ending), "quit");
    assert.equal(await page.$eval("#again", (b) => b.hidden), false);
    const shown = await framesShown(page);
    await new Promise((r) => setTimeout(r, 200));
    assert.equal(await framesShown(page), shown, "frames after the end");
    // Another game starts from the start.
    await page.click("#again");
    await waitFrames(page, 5);
    assert.ok((await playerDistance(page)) < 20);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("losing the focus lets go of a held key until it is pressed anew", async () => {
    const page = await open(site("focus", { 1: FAR_COIN, 2: FAR_COIN }));
    await waitFrames(page, 5);
    await page.keyboard.down("a");
    await waitFrames(page, 20);
    await page.evaluate(() => window.dispatchEvent(new FocusEvent("blur")));
    await waitFrames(page, 2);
    const held = await playerDistance(page);
    // Auto-repeat goes on while the key stays down; it must not bring the key back.
    for (let i = 0; i < 5; ++i) await page.keyboard.down("a");
    await waitFrames(page, 30);
    assert.ok(Math.abs((await playerDistance(page)) - held) < 1.5, "the key still counts");
    await page.keyboard.up("a");
    await page.keyboard.down("a");
    await waitFrames(page, 30);
    await page.keyboard.up("a");
    assert.ok((await playerDistance(page)) > held + 15, "a new press does not count");
    await page.close();
  });

  test("a hidden page pauses the game; shown again, it goes on from the frame it stopped at", async () => {
    const page = await open(site("hidden", { 1: FAR_COIN, 2: FAR_COIN }));
    await waitFrames(page, 30);
    // The page's window minimised: what a browser does for a tab behind another.
    const cdp = await page.createCDPSession();
    const { windowId } = await cdp.send("Browser.getWindowForTarget");
    const windowState = (state) => cdp.send("Browser.setWindowBounds", { windowId, bounds: { windowState: state } });
    await windowState("minimized");
    await page.waitForFunction(() => document.visibilityState === "hidden", { timeout: 10000, polling: 50 });
    const hidden = await framesShown(page);
    await new Promise((r) => setTimeout(r, 500));
    assert.ok((await framesShown(page)) <= hidden + 1, "frames went on while hidden");
    await windowState("normal");
    await page.waitForFunction(() => document.visibilityState === "visible", { timeout: 10000, polling: 50 });
    const shown = performance.now();
    await waitFrames(page, 30);
    const { presents, deadlines } = await page.evaluate(() => {
      const { presents, deadlines } = window.orbit.state;
      return { presents, deadlines };
    });
    const back = presents.findIndex((t, i) => i >= hidden && t - presents[i - 1] > 400);
    assert.ok(back > 0, "no pause seen");
    // The time it was hidden is not made up with frames: the next frame's deadline is counted
    // from the frame shown after the pause, and frames come one an animation frame.
    assert.ok(deadlines[back + 1] >= Math.floor(presents[back]),
              `deadline ${deadlines[back + 1]} before the pause's end ${presents[back]}`);
    const gaps = presents.slice(back + 1).map((t, i) => t - presents[back + i]);
    assert.ok(Math.min(...gaps) > 8, `frames were caught up: ${gaps.map(Math.round)}`);
    assert.equal(await page.evaluate(() => window.orbit.state.ending), null);
    assert.ok(performance.now() - shown < 5000);
    await page.close();
  });

  // The pattern is the machine's to keep (animation frames come when it has time for them),
  // so it is checked only when no other work took the machine meanwhile.
  test("frames follow the 16, 17, 17 ms pattern on animation frames", async () => {
    const page = await open(site("pacing", { 1: FAR_COIN, 2: FAR_COIN }));
    await waitFrames(page, 40);
    const otherWork = measureOtherWork();
    await waitFrames(page, 400);
    const others = otherWork.stop();
    const { presents, deadlines } = await page.evaluate(() => {
      const { presents, deadlines } = window.orbit.state;
      return { presents, deadlines };
    });
    const times = presents.slice(-360), due = deadlines.slice(-360);
    assert.equal(times.length, 360);
    whenIdle(others, () => {
      const steps = due.slice(1).map((d, i) => d - due[i]);
      // The deadlines keep the pattern exactly while no frame is late.
      const late = steps.filter((s) => s !== 16 && s !== 17).length;
      assert.ok(late <= 3, `${late} deadlines off the pattern`);
      const gaps = times.slice(1).map((t, i) => t - times[i]);
      const sorted = [...gaps].sort((a, b) => a - b);
      const median = sorted[sorted.length >> 1];
      assert.ok(median > 15.5 && median < 17.8, `median interval ${median}`);
      const near = gaps.filter((g) => g > 12 && g < 21).length / gaps.length;
      assert.ok(near >= 0.95, `${(100 * near).toFixed(1)} % of intervals near 16.7 ms`);
      for (let i = 0; i + 60 <= gaps.length; i += 60) {
        const sum = gaps.slice(i, i + 60).reduce((a, b) => a + b, 0);
        assert.ok(Math.abs(sum - 1000) < 40, `60 intervals took ${sum.toFixed(1)} ms`);
      }
      // Each animation frame presents at most one frame: lost time is never caught up.
      assert.ok(sorted[0] > 8, `two frames ${sorted[0]} ms apart`);
    });
    await page.close();
  });
});

// --- the last game's keys, and the players' page ---

describe("a game's keys, offered as plan files when it ends", () => {
  // A held from the keyboard or with a controller's right trigger until the ring ends the
  // game; or held a moment, and the game ended with the controller's Back.
  const pad = (page, op, ...args) =>
    page.evaluate((o, a) => window.orbit.gamepads[o](...a), op, args);
  const ways = [
    ["real keys", "obstacle", (page) => page.keyboard.down("a"), (page) => page.keyboard.up("a")],
    ["a controller", "obstacle", async (page) => {
      await pad(page, "connect", 0);
      await pad(page, "press", 0, PAD.rightTrigger, 0.8);
    }, (page) => pad(page, "release", 0, PAD.rightTrigger)],
    ["a controller, ended with Back", "quit", async (page) => {
      await pad(page, "connect", 0);
      await pad(page, "press", 0, PAD.rightTrigger, 0.8);
      await waitFrames(page, 5);
      await pad(page, "release", 0, PAD.rightTrigger);
      await waitFrames(page, 5);
      await pad(page, "press", 0, PAD.back);
    }, (page) => pad(page, "release", 0, PAD.back)],
  ];
  for (const [way, wanted, hold, letGo] of ways) {
    test(`a game played with ${way} replays on the desktop to the same ending, frame and frames`, async () => {
      // Level 1 is won in its first frame; in level 2 a ring of obstacles (the desktop's
      // recording test's too) ends the game wherever A, held from a moment the test does not
      // choose to the frame, carries the player into it.
      const ring = path.join(fs.mkdtempSync(path.join(root, "ring-")), "2");
      execFileSync(ORBIT_LEVEL, ["pack", fileURLToPath(new URL("ring.txt", FIXTURES)), ring]);
      const levels = { 1: level([[334, 320]]), 2: fs.readFileSync(ring) };
      const page = await open(site(`recorded-${way.replace(/\W+/g, "-")}`, levels) + "?hash");
      assert.equal(await page.$eval("#keys", (e) => e.hidden), true, "keys offered during play");
      await waitFrames(page, 20);
      await hold(page);
      await page.waitForFunction(() => window.orbit.state.ending !== null, { timeout: 20000 });
      await letGo(page);
      const { ending, hashes } = await page.evaluate(() => {
        const { ending, hashes } = window.orbit.state;
        return { ending, hashes };
      });
      assert.equal(ending, wanted);
      const links = await page.$$eval("#keys a", (as) => as.map((a) => [a.download, a.href]));
      assert.deepEqual(links.map(([name]) => name), ["orbit-1.plan", "orbit-2.plan"]);
      const [one, two] = (await page.evaluate((hrefs) =>
        Promise.all(hrefs.map(async (href) => (await fetch(href)).text())), links.map(([, h]) => h)))
        .map(planRuns);
      assert.deepEqual(one, [["-", 1]]);
      if (wanted === "obstacle") assert.equal(two.at(-1)[0], "A", "A was held to the end");
      else assert.ok(two.some(([key]) => key === "A"), "A was not held");
      const runs = [...one, ...two];
      const frames = runs.reduce((sum, [, n]) => sum + n, 0);
      const want = desktopFrames(levels, runs);
      assert.equal(want.ending, wanted);
      // A game that a rule ends shows every frame but the last; Esc's last frame is shown.
      assert.equal(hashes.length, wanted === "quit" ? frames : frames - 1, "frames shown");
      assert.deepEqual(hashes, want.hashes);
      // A new game withdraws the last one's keys.
      await page.click("#again");
      await waitFrames(page, 2);
      assert.equal(await page.$eval("#keys", (e) => e.hidden), true);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

test("the players' page holds no stepping, fingerprints or timing records", async () => {
  // The module's functions by the names its glue (orbit-web.js) gives them (a release build's
  // WebAssembly exports are minified), and how many it exports.
  const pageOf = (dir) => {
    const glue = fs.readFileSync(path.join(dir, "orbit-web.js"), "utf8");
    const wasm = new WebAssembly.Module(fs.readFileSync(path.join(dir, "orbit-web.wasm")));
    return {
      script: fs.readFileSync(path.join(dir, "orbit.js"), "utf8"),
      functions: new Set(glue.match(/\b_orbit_\w+/g)),
      exports: WebAssembly.Module.exports(wasm).length,
    };
  };
  const players = pageOf(PLAYERS_WEB), tests = pageOf(WEB);
  // What the tests' module adds, and nothing else: not in the players'.
  const added = [...tests.functions].filter((f) => !players.functions.has(f)).sort();
  assert.deepEqual(added, ["_orbit_frame_hash", "_orbit_positions"]);
  assert.equal(tests.exports - players.exports, added.length);
  assert.ok(players.functions.has("_orbit_frame") && players.functions.has("_orbit_recorded_plan"));
  for (const word of [/"step"/, /\.step\b/, /"hash"/, /frameHash/, /\bpresents\b/,
                      /\bdeadlines\b/, /\bwork\b/, /performance\.now\(\) - began/, /positions/,
                      /"getGamepads"/, /\bgamepads\s*=/]) {
    assert.match(tests.script, word);
    assert.doesNotMatch(players.script, word);
  }
  // And the players' page, played with the tests' words in its address: nothing of it to reach.
  const page = await open(site("players", { 1: FAR_COIN, 2: FAR_COIN }, PLAYERS_WEB) + "?step&hash");
  const reached = await page.evaluate(() => ({
    step: typeof window.orbit.step, positions: typeof window.orbit.positions,
    gamepads: typeof window.orbit.gamepads,
    getGamepads: Object.hasOwn(navigator, "getGamepads"),
    records: ["presents", "deadlines", "work", "hashes"].filter((k) => k in window.orbit.state),
    running: window.orbit.state.running }));
  assert.deepEqual(reached, { step: "undefined", positions: "undefined", gamepads: "undefined",
                              getGamepads: false, records: [], running: true });
  assert.deepEqual(page.errors, []);
  await page.close();
});

// --- scripts of keys and touches, against the desktop's frames ---

// Steps of a script, played in order with the page in stepping mode:
//   ["A" | "S" | "-", n]   n frames, and what the desktop's plan holds in them
//   ["key", "down" | "up", KEY]                 a real key event
//   ["raw", "rawKeyDown" | "keyUp", KEY, CODE, MODIFIERS]   a key event as a keyboard layout
//                                   gives it: KeyboardEvent.key KEY from the physical key CODE
//   ["touch", "down", FINGER, PLACE]            a finger put down (PLACE: a control's id,
//   ["touch", "move", FINGER, PLACE]            "arena", or [id, dx, dy] off its centre)
//   ["touch", "up", FINGER]  ["touch", "cancel"]
//   ["pad", "connect", PAD, MAPPING, {BUTTON: TRAVEL}]   a scripted controller (the tests'
//   ["pad", "press", PAD, BUTTON, TRAVEL]                page's orbit.gamepads), by its
//   ["pad", "release", PAD, BUTTON]                      index and the standard mapping's
//   ["pad", "disconnect", PAD]                           buttons
//   ["page", "blur" | "focus" | "hide" | "show"]  the page loses or gets the focus, is hidden
//                                                 or shown
// The game is ended with Esc (the key, a tap on the quit control, or QUIT_BY's controller
// button: [PAD, BUTTON]) before the last frame, as the desktop's run of the plan does.
async function placeOf(page, place) {
  const [id, dx, dy] = Array.isArray(place) ? place : [place, 0, 0];
  const box = await page.$eval(id === "arena" ? "#game" : `#${id}`, (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  return { x: box.x + dx, y: box.y + dy };
}

async function settle(page) {
  // Moves reach the page on its next animation frame; two of them and every touch is in.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

async function touchScreen(page) {
  const cdp = await page.createCDPSession();
  const fingers = new Map();
  const points = () => [...fingers].map(([id, p]) => ({ id, x: p.x, y: p.y, radiusX: 4, radiusY: 4 }));
  return {
    async down(id, place) {
      fingers.set(id, await placeOf(page, place));
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: points() });
    },
    async move(id, place) {
      fingers.set(id, await placeOf(page, place));
      await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: points() });
    },
    async up(id) {
      const lifted = { id, ...fingers.get(id) };
      fingers.delete(id);
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [lifted] });
    },
    async cancel() {
      fingers.clear();
      await cdp.send("Input.dispatchTouchEvent", { type: "touchCancel", touchPoints: [] });
    },
    async tap(place) {
      await this.down(99, place);
      await this.up(99);
    },
  };
}

const runsOf = (script) => script.filter(([what]) => /^[AS-]$/.test(what));

async function playScript(page, script, quitBy) {
  const touch = await touchScreen(page);
  const cdp = await page.createCDPSession();
  const hashes = [];
  const total = runsOf(script).reduce((sum, [, n]) => sum + n, 0);
  let played = 0;
  for (const step of script) {
    const [what, ...args] = step;
    if (what === "key") await page.keyboard[args[0]](args[1]);
    else if (what === "touch") await touch[args[0]](...args.slice(1));
    else if (what === "pad")
      await page.evaluate((op, rest) => window.orbit.gamepads[op](...rest), args[0], args.slice(1));
    else if (what === "page") await page.evaluate(PAGE_CHANGES[args[0]]);
    else if (what === "raw") {
      const [type, key, code, modifiers = 0] = args;
      await cdp.send("Input.dispatchKeyEvent", { type, key, code, modifiers });
    }
    if (what !== "A" && what !== "S" && what !== "-") {
      await settle(page);
      continue;
    }
    const n = args[0];
    const now = played + n === total ? n - 1 : n;
    hashes.push(...(await page.evaluate((k) => window.orbit.step(k), now)));
    played += now;
    if (played + 1 === total) {
      if (quitBy === "touch") await touch.tap("quit");
      else if (Array.isArray(quitBy))
        await page.evaluate(([pad, button]) => window.orbit.gamepads.press(pad, button), quitBy);
      else await page.keyboard.press("Escape");
      await settle(page);
      hashes.push(...(await page.evaluate(() => window.orbit.step(1))));
      played += 1;
    }
  }
  return { hashes, ending: await page.evaluate(() => window.orbit.state.ending) };
}

// The page losing and getting the focus, hidden and shown, as a browser tells it.
const PAGE_CHANGES = {
  blur: () => window.dispatchEvent(new FocusEvent("blur")),
  focus: () => window.dispatchEvent(new FocusEvent("focus")),
  hide: () => {
    Object.defineProperty(document, "hidden", { configurable: true, value: true });
    Object.defineProperty(document, "visibilityState", { configurable: true, value: "hidden" });
    document.dispatchEvent(new Event("visibilitychange"));
  },
  show: () => {
    delete document.hidden;
    delete document.visibilityState;
    document.dispatchEvent(new Event("visibilitychange"));
  },
};

async function assertSameFrames(page, levels, script, quitBy) {
  const want = desktopFrames(levels, runsOf(script));
  const got = await playScript(page, script, quitBy);
  assert.equal(got.ending, want.ending);
  assert.equal(got.hashes.length, want.hashes.length);
  const first = got.hashes.findIndex((h, i) => h !== want.hashes[i]);
  assert.equal(first, -1, `frame ${first + 1} differs`);
}

const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

describe("on a phone, the touch controls are the keys", () => {
  const levels = { 1: FAR_COIN, 2: FAR_COIN };
  // Holding both controls is the same as holding neither in the rules: "-" in the plan.
  const cases = [
    ["held, both at once, pinched apart and together", [
      ["touch", "down", 1, "widen"], ["A", 30],
      ["touch", "down", 2, "narrow"], ["-", 10],
      ["touch", "move", 1, ["widen", -20, 10]], ["touch", "move", 2, ["narrow", 20, -10]], ["-", 10],
      ["touch", "up", 1], ["S", 40], ["touch", "up", 2], ["-", 10]]],
    ["a lifted finger lets go", [
      ["touch", "down", 1, "widen"], ["A", 20], ["touch", "up", 1], ["-", 20]]],
    ["sliding within a control holds it; sliding off lets go, and back on takes a new touch", [
      ["touch", "down", 1, "widen"], ["A", 10], ["touch", "move", 1, ["widen", 15, 20]], ["A", 10],
      ["touch", "move", 1, "arena"], ["-", 10], ["touch", "move", 1, "widen"], ["-", 10],
      ["touch", "up", 1], ["-", 5]]],
    ["a touch cancelled by the system lets go", [
      ["touch", "down", 1, "narrow"], ["S", 15], ["touch", "cancel"], ["-", 15]]],
    ["two fingers on one control: it is held until both are lifted", [
      ["touch", "down", 1, ["widen", 0, -15]], ["touch", "down", 2, ["widen", 0, 15]], ["A", 10],
      ["touch", "up", 1], ["A", 10], ["touch", "up", 2], ["-", 10]]],
    ["a finger and the key on one control: it is held until both let go", [
      ["key", "down", "a"], ["touch", "down", 1, "widen"], ["A", 10], ["touch", "up", 1], ["A", 10],
      ["touch", "down", 1, "widen"], ["key", "up", "a"], ["A", 10], ["touch", "up", 1], ["-", 10]]],
    ["a finger and a controller's button on one key: it is held until both let go", [
      ["pad", "connect", 0], ["touch", "down", 1, "narrow"], ["pad", "press", 0, PAD.down], ["S", 10],
      ["touch", "up", 1], ["S", 10], ["touch", "down", 1, "narrow"], ["pad", "release", 0, PAD.down],
      ["S", 10], ["touch", "up", 1], ["-", 10]]],
  ];
  for (const [name, script] of cases) {
    test(name, async () => {
      const page = await open(site(`touch-${name.replace(/\W+/g, "-")}`, levels) + "?step", PHONE);
      await assertSameFrames(page, levels, script, "touch");
      assert.equal(await page.evaluate(() => visualViewport.scale), 1, "the page was zoomed");
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

// The touch controls are buttons, named for their keys, that assistive technology and
// automation find by role and name: Esc's ends the game from a pointer or the keyboard.
describe("the touch controls are buttons", () => {
  const levels = { 1: FAR_COIN, 2: FAR_COIN };
  const ways = [
    ["a pointer", (page, pad) => pad.click()],
    ["the keyboard", async (page, pad) => {
      await pad.focus();
      await page.keyboard.press("Enter");
    }],
  ];
  for (const [way, press] of ways) {
    test(`each has a name; Esc's quits, pressed with ${way}`, async () => {
      const page = await open(site(`pads-${way.replace(/\W+/g, "-")}`, levels), PHONE);
      const found = [];
      for (const name of ["A: widen", "S: narrow", "Esc: quit"])
        if (await page.$(`::-p-aria([name="${name}"][role="button"])`)) found.push(name);
      assert.deepEqual(found, ["A: widen", "S: narrow", "Esc: quit"]);
      await press(page, await page.$('::-p-aria([name="Esc: quit"][role="button"])'));
      await page.waitForFunction(() => window.orbit.state.ending !== null, { timeout: 10000 });
      assert.equal(await page.evaluate(() => window.orbit.state.ending), "quit");
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

// A release always releases, matched to its press by the physical key; a press with Ctrl, Alt
// or AltGr steers, as on the desktop, even where the modifier changes the key's character (the
// key's own character decides); one with Meta is left to the system.
const ALT = 1, CTRL = 2; // Input.dispatchKeyEvent's modifiers
describe("keys with Ctrl, Alt, AltGr or Meta", () => {
  const levels = { 1: FAR_COIN, 2: FAR_COIN };
  const cases = [
    ...["Control", "Alt", "Meta"].map((mod) => [`A released while ${mod} is down`, [
      ["key", "down", "a"], ["A", 10], ["key", "down", mod], ["key", "up", "a"], ["-", 10],
      ["key", "up", mod], ["-", 5]]]),
    ["Ctrl+A steers", [["key", "down", "Control"], ["key", "down", "a"], ["A", 15],
                       ["key", "up", "a"], ["key", "up", "Control"], ["-", 5]]],
    ["Alt+S steers", [["key", "down", "Alt"], ["key", "down", "s"], ["S", 15],
                      ["key", "up", "Alt"], ["S", 5], ["key", "up", "s"], ["-", 5]]],
    ["Meta+A does not", [["key", "down", "Meta"], ["key", "down", "a"], ["-", 15],
                         ["key", "up", "Meta"], ["-", 5], ["key", "up", "a"], ["-", 5]]],
    // On a Polish layout AltGr makes the A key type "ą"; on a Mac Option makes it type "å".
    ["A released after AltGr changed its character", [
      ["key", "down", "a"], ["A", 10], ["raw", "rawKeyDown", "AltGraph", "AltRight"],
      ["raw", "keyUp", "ą", "KeyA"], ["-", 10], ["raw", "keyUp", "AltGraph", "AltRight"], ["-", 5]]],
    ["AltGr+A steers", [
      ["raw", "rawKeyDown", "AltGraph", "AltRight"], ["raw", "rawKeyDown", "ą", "KeyA"], ["A", 15],
      ["raw", "keyUp", "AltGraph", "AltRight"], ["A", 5], ["raw", "keyUp", "a", "KeyA"], ["-", 5]]],
    ["Option+A steers", [
      ["key", "down", "Alt"], ["raw", "rawKeyDown", "å", "KeyA", ALT], ["A", 15],
      ["raw", "keyUp", "å", "KeyA", ALT], ["-", 5], ["key", "up", "Alt"], ["-", 5]]],
    // A browser with no map of the layout: the key's own character is the one it last typed
    // alone. AltGr as Windows reports it, Ctrl and Alt together.
    ["AltGr+A steers once A has been typed alone, with no map of the layout", [
      ["key", "down", "a"], ["A", 5], ["key", "up", "a"], ["-", 5],
      ["raw", "rawKeyDown", "AltGraph", "AltRight", CTRL | ALT],
      ["raw", "rawKeyDown", "ą", "KeyA", CTRL | ALT], ["A", 10],
      ["raw", "keyUp", "ą", "KeyA", CTRL | ALT], ["raw", "keyUp", "AltGraph", "AltRight"], ["-", 5]], "no map"],
  ];
  const noLayoutMap = (page) => page.evaluateOnNewDocument(() =>
    Object.defineProperty(Navigator.prototype, "keyboard", { get: () => undefined }));
  for (const [name, script, map] of cases) {
    test(name, async () => {
      const page = await open(site(`mod-${name.replace(/\W+/g, "-")}`, levels) + "?step", undefined,
                              map === "no map" ? noLayoutMap : null);
      if (map === "no map") assert.equal(await page.evaluate(() => navigator.keyboard), undefined);
      await assertSameFrames(page, levels, script, "key");
      await page.close();
    });
  }
});

// --- controllers ---

// The module's table of controller buttons (what the page reads pads by), with the game's
// codes for A, S and Esc from its table of keys.
async function moduleButtons(page) {
  return page.evaluate(() => {
    const m = window.orbit.state.module;
    const code = (name) => {
      const at = m._malloc(16);
      m.stringToUTF8(name, at, 16);
      const c = m._orbit_key_code(at);
      m._free(at);
      return c;
    };
    const buttons = [];
    for (let i = 0; i < m._orbit_pad_buttons(); ++i)
      buttons.push({ button: m._orbit_pad_button(i), code: m._orbit_pad_key(i) });
    return { buttons, A: code("a"), S: code("s"), Esc: code("Escape") };
  });
}

// A key plan's runs as a script of two controllers, by the module's table: each run of A or
// S holds one of the buttons the table gives that key (the next one each time, on pad 0 and
// pad 1 in turn), and every other button is up, but for the triggers, which rest at half
// their travel (pressed, as the browser says, and yet not far enough to hold their key).
// Back on pad 0 quits.
function padScript(runs, table) {
  const of = (key) => table.buttons.filter((b) => b.code === table[key]).map((b) => b.button);
  const rest = (pad, button) => TRIGGERS.has(button) ? ["pad", "press", pad, button, 0.5]
                                                     : ["pad", "release", pad, button];
  const script = [];
  for (const pad of [0, 1]) {
    script.push(["pad", "connect", pad]);
    for (const trigger of TRIGGERS) script.push(rest(pad, trigger));
  }
  const turn = { A: 0, S: 0 };
  let held = null;
  runs.forEach(([key, n], i) => {
    if (held) script.push(rest(...held));
    held = null;
    if (key !== "-") {
      const buttons = of(key);
      held = [i % 2, buttons[turn[key]++ % buttons.length]];
      script.push(["pad", "press", ...held, TRIGGERS.has(held[1]) ? 0.75 : 1]);
    }
    script.push([key, n]);
  });
  const [back] = of("Esc");
  return { script, quitBy: [0, back] };
}

describe("a controller holds the keys as the keyboard does", () => {
  test("the module's table holds the buttons the docs promise", async () => {
    const page = await open(site("pad-table", { 1: FAR_COIN, 2: FAR_COIN }) + "?step");
    const table = await moduleButtons(page);
    const named = (key) => table.buttons.filter((b) => b.code === table[key]).map((b) => b.button).sort((a, b) => a - b);
    assert.deepEqual([named("A"), named("S"), named("Esc")],
                     [[PAD.rightShoulder, PAD.rightTrigger, PAD.up],
                      [PAD.leftShoulder, PAD.leftTrigger, PAD.down], [PAD.back]]);
    assert.equal(table.buttons.length, 7);
    await page.close();
  });

  // The scripted games every build plays, with a controller's buttons for the keys.
  for (const [name, make] of scriptedGames()) {
    test(`the scripted game "${name}"`, async () => {
      const { levels, runs } = make();
      const page = await open(site(`pad-${name.replace(/\W+/g, "-")}`, levels) + "?step");
      const { script, quitBy } = padScript(runs, await moduleButtons(page));
      await assertSameFrames(page, levels, script, quitBy);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  const levels = { 1: FAR_COIN, 2: FAR_COIN };
  const cases = [
    ["a button held through a lost focus reads released until pressed anew, and Back too", [
      ["pad", "connect", 0], ["pad", "press", 0, PAD.rightShoulder], ["A", 20],
      ["page", "blur"], ["-", 10], ["pad", "press", 0, PAD.back], ["-", 5],
      ["page", "focus"], ["-", 10], ["pad", "release", 0, PAD.back],
      ["pad", "release", 0, PAD.rightShoulder], ["-", 3],
      ["pad", "press", 0, PAD.rightShoulder], ["A", 15], ["pad", "release", 0, PAD.rightShoulder],
      ["-", 5]]],
    // A browser plays no frames while the page is hidden: a button pressed then is first
    // seen as the page is shown.
    ["a button pressed while the page is hidden holds nothing until pressed anew", [
      ["pad", "connect", 0], ["pad", "press", 0, PAD.leftTrigger], ["S", 10], ["page", "hide"],
      ["-", 5], ["pad", "release", 0, PAD.leftTrigger], ["pad", "press", 0, PAD.down],
      ["page", "show"], ["-", 10], ["pad", "release", 0, PAD.down], ["-", 2],
      ["pad", "press", 0, PAD.down], ["S", 10], ["pad", "release", 0, PAD.down], ["-", 3]]],
    ["a pad connected mid-game steers from its next frame; one that goes away lets go", [
      ["-", 20], ["pad", "connect", 0], ["pad", "press", 0, PAD.leftShoulder], ["S", 20],
      ["pad", "disconnect", 0], ["-", 10],
      ["pad", "connect", 0, "standard", { [PAD.up]: 1 }], ["A", 15],
      ["pad", "release", 0, PAD.up], ["-", 5]]],
    ["two pads and a key hold A as one keyboard: it is let go when the last lets go", [
      ["pad", "connect", 0], ["pad", "connect", 1], ["key", "down", "a"],
      ["pad", "press", 0, PAD.rightShoulder], ["A", 10], ["pad", "release", 0, PAD.rightShoulder],
      ["A", 10], ["pad", "press", 0, PAD.rightShoulder], ["key", "up", "a"], ["A", 10],
      ["pad", "press", 1, PAD.up], ["pad", "release", 0, PAD.rightShoulder], ["A", 10],
      ["key", "down", "s"], ["-", 10], ["pad", "release", 1, PAD.up], ["S", 10],
      ["key", "up", "s"], ["-", 5]]],
    ["a pad without the standard mapping steers nothing", [
      ["pad", "connect", 1, ""], ["pad", "press", 1, PAD.rightShoulder], ["-", 10],
      ["pad", "connect", 0], ["pad", "press", 0, PAD.leftShoulder], ["S", 5],
      ["pad", "release", 0, PAD.leftShoulder], ["-", 5]]],
  ];
  for (const [name, script] of cases) {
    test(name, async () => {
      const page = await open(site(`pad-${name.replace(/\W+/g, "-")}`, levels) + "?step");
      await assertSameFrames(page, levels, script, [0, PAD.back]);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

// After the end, Start or the south face button plays again; a press, not a button already
// down when the game ended, nor one held through a return of the focus.
describe("a controller plays again", () => {
  // Chromium makes a pad known only at its first press: one that arrives after a game ended
  // by Esc, with no pad known then, still plays again with its Start.
  test("a pad first known after the end", async () => {
    const page = await open(site("pad-again-new", { 1: FAR_COIN, 2: FAR_COIN }));
    const pad = (op, ...args) => page.evaluate((o, a) => window.orbit.gamepads[o](...a), op, args);
    await waitFrames(page, 5);
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => window.orbit.state.ending !== null, { timeout: 10000 });
    await pad("connect", 0);
    await settle(page);
    await pad("press", 0, PAD.start);
    await page.waitForFunction(() => window.orbit.state.ending === null, { timeout: 10000 });
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  for (const [name, button] of [["Start", PAD.start], ["the south face button", PAD.south]]) {
    test(name, async () => {
      const page = await open(site(`pad-again-${button}`, { 1: FAR_COIN, 2: FAR_COIN }));
      const pad = (op, ...args) => page.evaluate((o, a) => window.orbit.gamepads[o](...a), op, args);
      const ended = () => page.evaluate(() => window.orbit.state.ending);
      const shown = async () => page.evaluate(() => window.orbit.state.presents.length);
      await pad("connect", 0);
      await waitFrames(page, 5);
      await pad("press", 0, button);
      await waitFrames(page, 5);
      assert.equal(await ended(), null, "the button ended the game");
      await pad("press", 0, PAD.back);
      await page.waitForFunction(() => window.orbit.state.ending !== null, { timeout: 10000 });
      assert.equal(await ended(), "quit");
      await pad("release", 0, PAD.back);
      await settle(page);
      assert.equal(await ended(), "quit", "held from before the end, it played again");
      await pad("release", 0, button);
      await settle(page);
      await page.evaluate(PAGE_CHANGES.blur);
      await pad("press", 0, button);
      await settle(page);
      assert.equal(await ended(), "quit", "pressed without the focus, it played again");
      await page.evaluate(PAGE_CHANGES.focus);
      await settle(page);
      assert.equal(await ended(), "quit", "held through the return, it played again");
      await pad("release", 0, button);
      await settle(page);
      const before = await shown();
      await pad("press", 0, button);
      await page.waitForFunction(() => window.orbit.state.ending === null, { timeout: 10000 });
      await waitFrames(page, 5);
      assert.ok((await shown()) > before);
      assert.equal(await page.$eval("#again", (b) => b.hidden), true);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

// Browsers show a pad to a page only once one of its buttons is pressed there: a pad the page
// meets after the end, by a press of Start or the south face button, plays again at that very
// press, whether another pad was connected already or none.
describe("a pad the page meets after the end plays again at its first press", () => {
  const cases = [
    ["Start, no pad connected before", [], PAD.start],
    ["the south face button, another pad connected before", [1], PAD.south],
  ];
  for (const [name, before, button] of cases) {
    test(name, async () => {
      const page = await open(site(`pad-first-press-${button}`, { 1: FAR_COIN, 2: FAR_COIN }));
      const pad = (op, ...args) => page.evaluate((o, a) => window.orbit.gamepads[o](...a), op, args);
      for (const index of before) await pad("connect", index);
      await waitFrames(page, 5);
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => window.orbit.state.ending !== null, { timeout: 10000 });
      assert.equal(await page.evaluate(() => window.orbit.state.ending), "quit");
      await settle(page);
      const shown = await framesShown(page);
      await pad("connect", 0, "standard", { [button]: 1 });
      for (let i = 0; i < 3; ++i) await settle(page);
      assert.equal(await page.evaluate(() => window.orbit.state.ending), null, "the first press did not play again");
      await waitFrames(page, 5);
      assert.ok((await framesShown(page)) > shown);
      assert.equal(await page.$eval("#again", (b) => b.hidden), true);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

// Esc, or Back on a controller, pressed while a frame waits for its deadline (the game has
// read that frame's A and S): the game ends right after that frame is shown, as the desktop's
// run of the plan ends, with Esc pressed before its last frame.
describe("Esc or Back pressed while a frame waits to be shown", () => {
  const levels = { 1: FAR_COIN, 2: FAR_COIN };
  const runs = [["A", 20], ["-", 10]];
  for (const by of ["Esc", "Back"]) {
    test(`${by} ends the game after that frame`, async () => {
      const page = await open(site(`while-shown-${by}`, levels) + "?step");
      await page.evaluate(() => window.orbit.gamepads.connect(0));
      await page.keyboard.down("a");
      const hashes = await page.evaluate(() => window.orbit.step(20));
      await page.keyboard.up("a");
      hashes.push(...(await page.evaluate(() => window.orbit.step(9))));
      // The next frame is played; the key or button goes down as it is presented.
      await page.evaluate((by, back) => {
        const m = window.orbit.state.module;
        const present = m._orbit_present;
        m._orbit_present = () => {
          m._orbit_present = present;
          if (by === "Esc") document.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", code: "Escape" }));
          else window.orbit.gamepads.press(0, back);
          return present();
        };
      }, by, PAD.back);
      hashes.push(...(await page.evaluate(() => window.orbit.step(5))));
      const want = desktopFrames(levels, runs);
      assert.equal(await page.evaluate(() => window.orbit.state.ending), want.ending);
      assert.equal(hashes.length, want.hashes.length, "frames shown before the end");
      assert.deepEqual(hashes, want.hashes);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

// --- the page on screens of every shape ---

describe("the arena fits the screen", () => {
  const inside = (a, b) => a.x >= b.x - 0.5 && a.y >= b.y - 0.5 &&
    a.x + a.width <= b.x + b.width + 0.5 && a.y + a.height <= b.y + b.height + 0.5;
  const apart = (a, b) => a.x + a.width <= b.x + 0.5 || b.x + b.width <= a.x + 0.5 ||
    a.y + a.height <= b.y + 0.5 || b.y + b.height <= a.y + 0.5;
  const layout = (page) => page.evaluate(() => {
    const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
    const canvas = document.getElementById("game");
    return {
      canvas: box(canvas), pixels: [canvas.width, canvas.height],
      rendering: getComputedStyle(canvas).imageRendering,
      pads: ["widen", "narrow", "quit"].map((id) => document.getElementById(id))
        .map((e) => (getComputedStyle(e).display === "none" ? null : box(e))),
      screen: { x: 0, y: 0, width: innerWidth, height: innerHeight },
      wide: document.documentElement.scrollWidth,
    };
  });

  test("a phone and a tablet, turned both ways", async () => {
    const page = await open(site("fit", { 1: FAR_COIN, 2: FAR_COIN }), PHONE);
    for (const [width, height] of [[390, 844], [844, 390], [768, 1024], [1024, 768], [360, 640]]) {
      await page.setViewport({ ...PHONE, width, height });
      await settle(page);
      const got = await layout(page);
      const where = `${width} x ${height}`;
      assert.ok(Math.abs(got.canvas.width - Math.min(width, height)) < 1, `${where}: ${got.canvas.width}`);
      assert.equal(got.canvas.height, got.canvas.width, where);
      assert.ok(inside(got.canvas, got.screen), `${where}: the arena goes off the screen`);
      assert.deepEqual(got.pixels, [640, 640]);
      assert.equal(got.rendering, "pixelated");
      assert.ok(got.wide <= width, `${where}: the page is ${got.wide} wide`);
      for (const pad of got.pads) {
        assert.ok(pad, `${where}: a control is hidden`);
        assert.ok(inside(pad, got.screen) && apart(pad, got.canvas), `${where}: ${JSON.stringify(pad)}`);
        assert.ok(pad.width >= 44 && pad.height >= 44, `${where}: a control is too small to touch`);
      }
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("on a desktop the controls show when the player asks, and stay", async () => {
    const url = site("ask", { 1: FAR_COIN, 2: FAR_COIN });
    const page = await open(url);
    const before = await layout(page);
    assert.deepEqual(before.pads, [null, null, null]);
    assert.ok(Math.abs(before.canvas.width - 700) < 1, `${before.canvas.width}`);
    await page.click("#touch");
    const after = await layout(page);
    assert.ok(after.pads.every((p) => p && apart(p, after.canvas)), JSON.stringify(after.pads));
    await page.reload();
    await page.evaluate(() => window.orbit.ready);
    assert.ok((await layout(page)).pads.every((p) => p), "the choice is forgotten");
    // A mouse holds a control as a finger does.
    await waitFrames(page, 5);
    const start = await playerDistance(page);
    const at = await placeOf(page, "widen");
    await page.mouse.move(at.x, at.y);
    await page.mouse.down();
    await waitFrames(page, 40);
    await page.mouse.up();
    await waitFrames(page, 2);
    assert.ok((await playerDistance(page)) > start + 25, "the mouse did not steer");
    await page.evaluate(() => localStorage.clear()); // the other cases' pages share the origin
    await page.close();
  });
});

// --- installed, offline, and the first frame ---

describe("installed and offline", () => {
  test("Chromium finds the page installable", async () => {
    const page = await open(site("install", { 1: FAR_COIN, 2: FAR_COIN }), PHONE);
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send("Page.getInstallabilityErrors");
    assert.deepEqual(installabilityErrors, []);
    const icons = await page.evaluate(async () => {
      const manifest = await (await fetch(document.querySelector("link[rel=manifest]").href)).json();
      return Promise.all(manifest.icons.map(async (icon) => {
        const bitmap = await createImageBitmap(await (await fetch(icon.src)).blob());
        return `${icon.sizes} ${bitmap.width}x${bitmap.height}`;
      }));
    });
    assert.deepEqual(icons, ["192x192 192x192", "512x512 512x512"]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("after one visit the game plays with the server stopped; back, it plays new levels", async () => {
    const dir = fs.mkdtempSync(path.join(root, "offline-"));
    for (const file of fs.readdirSync(WEB)) fs.copyFileSync(path.join(WEB, file), path.join(dir, file));
    const first = { 1: level([[334, 320]]), 2: FAR_COIN };
    const second = { 1: FAR_COIN, 2: FAR_COIN };
    const write = (levels) => Object.entries(levels).forEach(([f, b]) => fs.writeFileSync(path.join(dir, f), b));
    const script = [["touch", "down", 1, "widen"], ["A", 20], ["touch", "up", 1], ["-", 10],
                    ["touch", "down", 1, "narrow"], ["S", 20], ["touch", "up", 1]];
    write(first);
    let server = await serveFolder(dir);
    const page = await open(`${server.url}?step`, PHONE);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await server.stop();
    for (const levels of [first, second]) {
      await page.reload();
      await page.waitForFunction(() => window.orbit && window.orbit.state.module !== null);
      await page.evaluate(() => window.orbit.ready);
      await assertSameFrames(page, levels, script, "touch");
      if (levels === first) {
        write(second);
        server = await serveFolder(dir, server.port);
      }
    }
    await server.stop();
    await page.close();
  });
});

// A build of the page in `dir`: the tests' page with its index.html and orbit.js marked `mark`
// (as any change to them makes a new build), and the service worker made for it as
// scripts/web.sh makes it; the level files never end the game.
function pageBuild(dir, mark) {
  fs.mkdirSync(dir, { recursive: true });
  for (const file of fs.readdirSync(WEB)) fs.copyFileSync(path.join(WEB, file), path.join(dir, file));
  for (const file of ["1", "2"]) fs.writeFileSync(path.join(dir, file), FAR_COIN);
  const index = path.join(dir, "index.html");
  fs.writeFileSync(index, fs.readFileSync(index, "utf8").replace("</head>", `<meta name="build" content="${mark}">\n</head>`));
  fs.appendFileSync(path.join(dir, "orbit.js"), `window.orbitBuild = "${mark}";\n`);
  execFileSync("node", [SERVICE_WORKER, dir]);
}
// The builds of the page and of the script it runs.
const builds = (page) => page.evaluate(() => [document.querySelector('meta[name="build"]')?.content, window.orbitBuild]);
// Once the browser has looked for a new service worker and installed it, or failed to.
async function workerSettled(page) {
  await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    await registration.update().catch(() => {});
    while (registration.installing || registration.waiting || registration.active?.state !== "activated")
      await new Promise((resolve) => setTimeout(resolve, 50));
  });
}
async function visit(page) {
  await page.reload();
  await started(page);
}

describe("the service worker", () => {
  // A visit while the site is being updated file by file: the new page and worker are there,
  // the scripts are still the old build's. That mix is never kept; the old build is played
  // whole, online and off, until the new one can be kept whole.
  test("a site updated file by file is kept whole: the old build until all of the new is there", async () => {
    const dir = fs.mkdtempSync(path.join(root, "updated-"));
    const next = fs.mkdtempSync(path.join(root, "next-"));
    pageBuild(dir, "old");
    pageBuild(next, "new");
    let server = await serveFolder(dir);
    const page = await open(server.url);
    await page.evaluate(() => navigator.serviceWorker.ready);
    for (const file of ["service-worker.js", "index.html"]) fs.copyFileSync(path.join(next, file), path.join(dir, file));
    for (let i = 1; i <= 4; ++i) {
      await visit(page);
      await workerSettled(page);
      assert.deepEqual(await builds(page), ["old", "old"], `visit ${i} of the half-updated site`);
    }
    await server.stop();
    await visit(page);
    assert.deepEqual(await builds(page), ["old", "old"], "offline");
    for (const file of fs.readdirSync(next)) fs.copyFileSync(path.join(next, file), path.join(dir, file));
    server = await serveFolder(dir, server.port);
    await visit(page);
    await workerSettled(page);
    await visit(page);
    assert.deepEqual(await builds(page), ["new", "new"], "the whole new build");
    await server.stop();
    await visit(page);
    assert.deepEqual(await builds(page), ["new", "new"], "the new build offline");
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // Two copies of the game on one site, of two builds: each one's worker drops only its own
  // old caches, so both play offline. Also where one copy's folder is inside the other's (the
  // names of its caches begin with the other's scope), the inner one visited first.
  for (const copies of [["old", "new"], ["game/beta", "game"]]) {
    test(`copies of the game in two folders of one site each play offline: ${copies.join(", ")}`, async () => {
      const dir = fs.mkdtempSync(path.join(root, "copies-"));
      for (const copy of [...copies].sort()) pageBuild(path.join(dir, copy), copy);
      const server = await serveFolder(dir);
      for (const copy of copies) {
        const page = await open(`${server.url}${copy}/`);
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.close();
      }
      await server.stop();
      for (const copy of copies) {
        const page = await open(`${server.url}${copy}/`);
        assert.deepEqual(await builds(page), [copy, copy]);
        await page.close();
      }
    });
  }

  // A level file that never ends, once the worker is installed: the worker reads no more of
  // it than the page keeps, and the game starts as on a first visit.
  test("a level file that never ends, through the service worker", async () => {
    const url = site("endless-worker", { 1: FAR_COIN, 2: FAR_COIN });
    const page = await open(url + "?step");
    await page.evaluate(() => navigator.serviceWorker.ready);
    const first = level([[1000, 1000]], [[200, 320]]);
    ENDLESS.set(new URL("1", url).pathname, first);
    await page.reload();
    await page.waitForFunction(() => window.orbit?.state.running, { timeout: 10000 });
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
    const runs = [["A", 40], ["-", 10], ["S", 300]];
    const file = Buffer.alloc(2 + 4 * (255 + 255));
    first.copy(file);
    const want = desktopFrames({ 1: file, 2: FAR_COIN }, runs);
    const got = await pageFrames(page, runs);
    assert.equal(got.ending, want.ending);
    assert.deepEqual(got.hashes, want.hashes);
    await page.close();
  });
});

// A static host of `dir` that answers for its folder as `folder` says: 404 (object storage,
// with no page for a folder), 301 or 302 (sent on to index.html), or 200 (its index.html);
// and for index.html as `index` says: 200, or 301 (sent on to the folder).
// Its hang() makes it a network that takes requests and never answers them.
async function staticHost(dir, folder, index = 200) {
  let hanging = false;
  const host = http.createServer((req, res) => {
    if (hanging) return;
    const where = decodeURIComponent(new URL(req.url, "http://x").pathname);
    const answer = { "/": folder, "/index.html": index }[where] ?? 200;
    if (answer !== 200) {
      const to = where === "/" ? "/index.html" : "/";
      res.writeHead(answer, answer === 404 ? {} : { Location: to });
      return res.end();
    }
    const file = path.join(dir, where === "/" ? "index.html" : where);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { "Content-Type": MIME[path.extname(file)] ?? "application/octet-stream" });
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => host.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${host.address().port}/`,
    hang: () => (hanging = true),
    stop: () => new Promise((resolve) => {
      host.closeAllConnections();
      host.close(resolve);
    }),
  };
}

// Hosts that have no page for the game's folder, or send it on to index.html: the installed
// app's start opens the game, and after one visit every later one opens it, online and off.
describe("static hosts of every kind", () => {
  const cases = [
    ["no page for the folder (404)", 404, 200, "index.html"],
    ["the folder sent on to index.html (301)", 301, 200, ""],
    ["the folder sent on to index.html (302)", 302, 200, ""],
    ["index.html sent on to the folder (301)", 200, 301, ""],
  ];
  for (const [name, folder, index, first] of cases) {
    test(name, async (t) => {
      const dir = fs.mkdtempSync(path.join(root, `host-${folder}-${index}-`));
      pageBuild(dir, "kept");
      const host = await staticHost(dir, folder, index);
      t.after(host.stop); // a failed case leaves nothing listening
      // The installed app's start, as a new player's browser opens it.
      const manifest = JSON.parse(fs.readFileSync(path.join(dir, "orbit.webmanifest"), "utf8"));
      const start = new URL(manifest.start_url, new URL("orbit.webmanifest", host.url)).href;
      const context = await browser.createBrowserContext();
      t.after(() => context.close());
      const fresh = await context.newPage();
      const answer = await fresh.goto(start);
      assert.equal(answer.status(), 200, `the start_url ${start}`);
      await started(fresh);

      const page = await open(host.url + first);
      t.after(() => page.close());
      const worker = await page.evaluate(() => Promise.race([
        navigator.serviceWorker.ready.then(() => true),
        new Promise((resolve) => setTimeout(() => resolve(false), 15000))]));
      assert.ok(worker, "no service worker took the page");
      await workerSettled(page);
      for (const online of [true, false]) {
        if (!online) await host.stop();
        for (const url of [host.url, host.url + "index.html", start]) {
          await page.goto(url).catch((e) => assert.fail(`${url} ${online ? "online" : "offline"}: ${e.message}`));
          await started(page);
          assert.deepEqual(await builds(page), ["kept", "kept"], `${url} ${online ? "online" : "offline"}`);
        }
      }
      assert.deepEqual(page.errors, []);
    });
  }
});

// A returning player on a network that takes requests and never answers: after a short wait
// the game plays the level files kept on the last visit. The wait is bounded only when the
// machine gave the page its time.
test("a network that never answers: the kept level files after a short wait", async (t) => {
  const dir = fs.mkdtempSync(path.join(root, "silent-"));
  pageBuild(dir, "kept");
  const kept = { 1: level([[334, 320]]), 2: FAR_COIN };
  for (const [file, bytes] of Object.entries(kept)) fs.writeFileSync(path.join(dir, file), bytes);
  const host = await staticHost(dir, 200);
  t.after(host.stop);
  const page = await open(`${host.url}?step`);
  t.after(() => page.close());
  await workerSettled(page);
  host.hang();
  const otherWork = measureOtherWork();
  const began = Date.now();
  await page.reload({ waitUntil: "domcontentloaded" });
  await page.waitForFunction(() => window.orbit?.state.running, { timeout: 20000 })
    .catch(() => assert.fail("no game 20 s after the page was opened"));
  const waited = (Date.now() - began) / 1000;
  const others = otherWork.stop();
  t.diagnostic(`the game started ${waited.toFixed(2)} s after the page was opened`);
  const runs = [["A", 20], ["-", 10]];
  const got = await pageFrames(page, runs);
  assert.deepEqual(got, desktopFrames(kept, runs));
  whenIdle(others, () => assert.ok(waited <= 4, `the game started after ${waited.toFixed(2)} s`));
});

test("a linked page plays offline, asking nothing of the network for its levels", async () => {
  // After one visit with the server's own level files, the server goes away; a link's levels
  // are played, not the files kept for offline play.
  const dir = fs.mkdtempSync(path.join(root, "offline-link-"));
  for (const file of fs.readdirSync(WEB)) fs.copyFileSync(path.join(WEB, file), path.join(dir, file));
  for (const file of ["1", "2"]) fs.writeFileSync(path.join(dir, file), FAR_COIN);
  const server = await serveFolder(dir);
  const page = await open(`${server.url}?step`);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await server.stop();
  const levels = { 1: level([[334, 320]]), 2: level([[1000, 1000]], [[100, 100]]) };
  const runs = [["-", 3], ["A", 30], ["S", 12], ["-", 20]];
  page.requested.length = 0;
  await page.goto(`${server.url}?step&linked${linkTo(levels)}`);
  await started(page);
  const want = desktopFrames(levels, runs);
  const got = await pageFrames(page, runs);
  assert.deepEqual(got, want);
  assert.ok(page.requested.length > 0, "the page was not loaded anew");
  assert.deepEqual(page.requested.filter((p) => /\/[12]$/.test(p)), []);
  await page.close();
});

// Five loads of the players' page, each a new player's (no cache, no service worker): how long
// the player waits for the first frame, from the navigation's start (the moment the address
// was entered) until the browser has painted the first frame: the first rendering after its
// putImageData has returned (a task queued from the animation frame that paints it runs once
// that frame is done). DOMContentLoaded is logged too, but is no measure of the wait: the page
// can draw before it, and a busy machine delays both. The loads are made in a browser of their
// own: the suite's browser is still busy with what the tests before left it (the service
// workers of a score of pages installing, each keeping the page's files). A player's browser
// is up already, so this one first shows a blank page, as a new window does: a new browser's
// first page takes longer.
test("the first frame, as a new player loads the page", async () => {
  const url = site("first-frame", { 1: fs.readFileSync(path.join(BUILD, "1")),
                                    2: fs.readFileSync(path.join(BUILD, "2")) }, PLAYERS_WEB);
  const ownBrowser = await launchChromium();
  const blank = await ownBrowser.createBrowserContext();
  await (await blank.newPage()).goto("about:blank");
  await blank.close();
  const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
  // Five loads, each as a new player's (a context of its own), and the other work meanwhile.
  const round = async () => {
    const loads = [];
    const otherWork = measureOtherWork();
    for (let i = 0; i < 5; ++i) {
      const context = await ownBrowser.createBrowserContext();
      const page = await context.newPage();
      await page.bringToFront();
      await page.setViewport({ width: 700, height: 800 });
      await page.evaluateOnNewDocument(() => {
        const put = CanvasRenderingContext2D.prototype.putImageData;
        CanvasRenderingContext2D.prototype.putImageData = function (...args) {
          const result = put.apply(this, args);
          if (window.firstFrameDrawn === undefined) {
            window.firstFrameDrawn = performance.now();
            requestAnimationFrame(() => setTimeout(() => {
              window.firstFramePainted = performance.now();
            }));
          }
          return result;
        };
      });
      await page.goto(url);
      await page.waitForFunction(() => window.firstFramePainted !== undefined);
      loads.push(await page.evaluate(() => {
        const ready = performance.getEntriesByType("navigation")[0].domContentLoadedEventStart;
        // performance.now() counts from the navigation's start.
        return { painted: window.firstFramePainted, drawn: window.firstFrameDrawn,
                 ready: window.firstFrameDrawn - ready };
      }));
      await context.close();
    }
    const others = otherWork.stop();
    const painted = median(loads.map((l) => l.painted)), drawn = median(loads.map((l) => l.drawn)),
          fromReady = median(loads.map((l) => l.ready));
    console.log(`first frame: median ${painted.toFixed(1)} ms from the navigation's start to its ` +
                `paint (drawn at ${drawn.toFixed(1)} ms, ${fromReady.toFixed(1)} ms after ` +
                `DOMContentLoaded; loads: ${loads.map((l) => l.painted.toFixed(0)).join(", ")} ms); ` +
                `other work meanwhile: ${others?.toFixed(2) ?? "unknown"} cores`);
    return { painted, others };
  };
  // Figures are only figures on a machine with time to spare: the bound holds where no other
  // work took more than half a core while the page loaded (this test's own Chromium is not
  // other work). The bound is the first frame painted 300 ms after the navigation's start;
  // this two-core machine shows medians of 178-236 ms idle (bench/web_first_frame.sh). A round
  // of loads can still be slow on a quiet machine (a burst of disk or memory work that the
  // processor time does not show): the bound is missed only when every quiet round of three
  // misses it.
  const bound = 300;
  const rounds = [];
  for (let i = 0; i < 3; ++i) {
    const r = await round();
    rounds.push(r);
    if (r.others !== null && r.others <= MOST_OTHER_WORK && r.painted <= bound) break;
  }
  await ownBrowser.close();
  const quiet = rounds.filter((r) => r.others !== null && r.others <= MOST_OTHER_WORK);
  whenIdle(quiet.length > 0 ? Math.min(...quiet.map((r) => r.others)) : rounds[0].others, () =>
    assert.ok(quiet.some((r) => r.painted <= bound),
              `the first frame is painted ${quiet.map((r) => r.painted.toFixed(1)).join(", ")} ` +
              "ms after the navigation's start in every quiet round"));
});

// --- errors ---

describe("the game's own error texts appear on the page", () => {
  const cases = [
    ["a short level file", { 1: Buffer.from([1, 0, 5]), 2: FAR_COIN }, "Error reading from stream"],
    ["a missing level file", { 2: FAR_COIN }, 'Cannot open level file "1": No such file or directory'],
  ];
  for (const [name, levels, text] of cases) {
    test(name, async () => {
      const page = await open(site(name.replace(/\W+/g, "-"), levels));
      await page.waitForFunction(() => window.orbit.state.ending !== null);
      assert.equal(await page.evaluate(() => window.orbit.state.ending), "error");
      assert.equal(await page.$eval("#message", (e) => e.textContent), text);
      assert.equal(await page.$eval("#again", (b) => b.hidden), false);
      await page.close();
    });
  }
});

// --- a shared link: both level files in the page's address ---

// The link to the page beside the address for these level files.
const linkTo = (levels) => linkFragment(levels[1], levels[2]);

describe("levels given in the page's address (a shared link)", () => {
  // The served files are never won and never lost in these runs; the first link's level 1 is
  // won in its first frame and its level 2 is steered in, the second's passes through the
  // centre near an obstacle.
  const served = { 1: FAR_COIN, 2: FAR_COIN };
  const first = { 1: level([[334, 320]]), 2: level([[1000, 1000]], [[100, 100]]) };
  const firstRuns = [["-", 3], ["A", 30], ["S", 12], ["-", 20]];
  const second = { 1: level([[1000, 1000]], [[200, 320]]), 2: FAR_COIN };
  const secondRuns = [["A", 40], ["-", 10], ["S", 300], ["A", 5], ["-", 400]];
  const levelFiles = (page) => page.requested.filter((p) => /\/[12]$/.test(p));

  async function assertDesktopFrames(page, levels, runs) {
    const want = desktopFrames(levels, runs);
    assert.notDeepEqual(desktopFrames(served, runs).hashes, want.hashes, "the served files play the same");
    const got = await pageFrames(page, runs);
    assert.equal(got.ending, want.ending);
    assert.equal(got.message, want.message);
    assert.equal(got.hashes.length, want.hashes.length);
    const wrong = got.hashes.findIndex((h, i) => h !== want.hashes[i]);
    assert.equal(wrong, -1, `frame ${wrong + 1} differs`);
  }

  test("its levels give the desktop's frames, and again, with nothing fetched for them", async () => {
    const page = await open(site("link", served) + "?step" + linkTo(first));
    await assertDesktopFrames(page, first, firstRuns);
    await page.click("#again");
    await page.waitForFunction(() => window.orbit.state.running);
    await assertDesktopFrames(page, first, firstRuns);
    assert.deepEqual(levelFiles(page), []);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("a new link in the address starts a game on its levels, during a game or after", async () => {
    const page = await open(site("link-change", served) + "?step" + linkTo(first));
    const follow = (hash) => page.evaluate((h) => new Promise((resolve) => {
      addEventListener("hashchange", () => resolve(window.orbit.ready), { once: true });
      location.hash = h;
    }), hash);
    await page.evaluate(() => window.orbit.step(10, false));
    await follow(linkTo(second));
    await assertDesktopFrames(page, second, secondRuns);
    await follow(linkTo(first));
    await assertDesktopFrames(page, first, firstRuns);
    assert.deepEqual(levelFiles(page), []);
    await page.close();
  });

  // The link's errors: a level file's own, as the game gives them when it reads the file (a
  // short second level when it is reached, after the frames of the first); a link that
  // cannot give both files, at once, before any frame, whatever the served files.
  const short = Buffer.from([1, 0, 5]);
  const notAFile = (level) => `Cannot open level file "${level}": not base64url in the link`;
  // Won without a key after dozens of frames: a coin across the first orbit.
  const wonLater = level([[290, 320]]);
  const cases = [
    ["a short first level", { 1: short, 2: FAR_COIN }, "Error reading from stream", 0],
    ["a short second level, when it is reached", { 1: wonLater, 2: short },
     "Error reading from stream", "some"],
    ["only the first level", `#1=${b64(FAR_COIN)}`, 'Cannot open level file "2": missing from the link', 0],
    ["only the second level", `#2=${b64(FAR_COIN)}`, 'Cannot open level file "1": missing from the link', 0],
    ["a second level given twice", `${linkTo(served)}&2=${b64(FAR_COIN)}`,
     'Cannot open level file "2": given twice in the link', 0],
    ["a character outside base64url", `#1=AQ+A&2=${b64(FAR_COIN)}`, notAFile(1), 0],
    ["standard base64's padding", `#1=AQ==&2=${b64(FAR_COIN)}`, notAFile(1), 0],
    ["a length no bytes have", `#1=AQABA&2=${b64(FAR_COIN)}`, notAFile(1), 0],
    ["bits past the last byte", `#1=AB&2=${b64(FAR_COIN)}`, notAFile(1), 0],
    ["a second level with no text", `#1=${b64(FAR_COIN)}&2`, notAFile(2), 0],
    // A link carries level files: a level text in it is read as one ("coin 320 100\n" counts
    // 99 coins), as the level editor reads it too.
    ["a level text in place of a level file", `#1=${b64(Buffer.from("coin 320 100\n"))}&2=AAA`,
     "Error reading from stream", 0],
  ];
  for (const [name, link, text, shown] of cases) {
    test(name, async () => {
      const hash = typeof link === "string" ? link : linkTo(link);
      const page = await open(site(`link-${name.replace(/\W+/g, "-")}`, served) + hash);
      await page.waitForFunction(() => window.orbit.state.ending !== null);
      assert.equal(await page.evaluate(() => window.orbit.state.ending), "error");
      assert.equal(await page.$eval("#message", (e) => e.textContent), text);
      const frames = await page.evaluate(() => window.orbit.state.presents.length);
      if (shown === "some") assert.ok(frames > 10, `${frames} frames before the error`);
      else assert.equal(frames, shown);
      assert.equal(await page.$eval("#again", (b) => b.hidden), false);
      assert.deepEqual(levelFiles(page), []);
      await page.close();
    });
  }
});

// A server that sends a level file without end is not waited for: the page reads no more
// than a level can hold (two counts and 255 coins and obstacles each), as the desktop does.
test("a level file that never ends", async () => {
  const url = site("endless", { 2: FAR_COIN });
  ENDLESS.set(new URL("1", url).pathname, level([[1000, 1000]], [[200, 320]]));
  const page = await open(url + "?step");
  const runs = [["A", 40], ["-", 10], ["S", 300]];
  const largest = 2 + 4 * (255 + 255);
  const file = Buffer.alloc(largest);
  ENDLESS.get(new URL("1", url).pathname).copy(file);
  const want = desktopFrames({ 1: file, 2: FAR_COIN }, runs);
  const got = await pageFrames(page, runs);
  assert.equal(got.ending, want.ending);
  assert.deepEqual(got.hashes, want.hashes);
  await page.close();
});

// --- figures ---

test("a 2000-frame run: main-thread time per frame and the download", async () => {
  const page = await open(site("figures", { 1: FAR_COIN, 2: FAR_COIN }));
  await page.waitForFunction(() => window.orbit.state.ending !== null, { timeout: 60000 });
  const { ending, work, presents } = await page.evaluate(() => {
    const { ending, work, presents } = window.orbit.state;
    return { ending, work, presents };
  });
  assert.equal(ending, "speed-out");
  assert.equal(presents.length, 1999);
  const sorted = [...work].sort((a, b) => a - b);
  // The download is the players' page's (not the level editor's files beside it).
  const size = (f) => fs.statSync(path.join(PLAYERS_WEB, f)).size;
  const files = fs.readdirSync(PLAYERS_WEB)
    .filter((f) => f !== "1" && f !== "2" && !f.startsWith("editor")).sort();
  const total = files.reduce((s, f) => s + size(f), 0);
  console.log(`main thread per frame: median ${sorted[sorted.length >> 1].toFixed(3)} ms, ` +
              `worst ${sorted.at(-1).toFixed(3)} ms over ${work.length} frames; ` +
              `download ${total} bytes (${files.map((f) => `${f} ${size(f)}`).join(", ")})`);
  assert.ok(sorted[sorted.length >> 1] < 4, "a frame takes a quarter of its time or more");
  await page.close();
});

// Not a check: the README's pictures of the page, a second into the first shipped level, on
// a desktop and on a phone held upright.
for (const [name, file, viewport] of [["picture", SHOTS, undefined],
                                      ["phone-picture", PHONE_SHOTS, { ...PHONE, deviceScaleFactor: 1 }]]) {
  test(`a picture of the page (${name})`, { skip: !file && "no file named for it" }, async () => {
    const levels = { 1: fs.readFileSync(path.join(BUILD, "1")), 2: fs.readFileSync(path.join(BUILD, "2")) };
    const page = await open(site(name, levels), viewport);
    await waitFrames(page, 60);
    await page.screenshot({ path: file });
    await page.close();
  });
}
