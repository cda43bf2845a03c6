// Par and runs shared by link, in a real headless Chromium: a game played on the page and
// shared, its link opened in another browser and watched to the desktop's frames and ending;
// links made and read by orbit-level; broken runs told in words; par against `orbit-level
// solve 1 2`, kept for the next visit; and the page and the level editor without a network.
//
// It loads the tests' page (build-web/test/, with stepping and fingerprints) where frames are
// compared, and the players' page (build-web/web/) for everything a player does;
// scripts/web.sh --build makes both.
//   ORBIT_WEB_DIR=build-web/test ORBIT_BUILD_DIR=build node --test tests/web/runs_test.mjs
// ORBIT_WEB_FIGURES=1 also measures (bench/web_runs.sh): the links' lengths, par's time, the
// main thread's time a frame while par is searched, and the page's size.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { closeBrowsers, launchChromium } from "./chromium.mjs";
import { measureOtherWork, whenIdle } from "./other_work.mjs";
import { commandLine } from "./command_line.mjs";
import { holdAsPlanned } from "./held_keys.mjs";
import { serveFolder, stopServers } from "./serve.mjs";

const WEB = path.resolve(process.env.ORBIT_WEB_DIR ?? "build-web/test");
const PLAYERS_WEB = path.resolve(process.env.ORBIT_PLAYERS_WEB_DIR ?? path.join(WEB, "../web"));
const BUILD = path.resolve(process.env.ORBIT_BUILD_DIR ?? "build");
const FRAME_HASHES = path.join(BUILD, "tests", "frame-hashes");
const ORBIT_LEVEL = path.join(BUILD, "orbit-level");
const FIGURES = process.env.ORBIT_WEB_FIGURES;

let root, browser;
before(async () => {
  for (const dir of [WEB, PLAYERS_WEB])
    assert.ok(fs.existsSync(path.join(dir, "editor-worker.js")), `no page in ${dir}: run scripts/web.sh --build`);
  root = fs.mkdtempSync(path.join(os.tmpdir(), "orbit-runs-"));
  browser = await launchChromium();
});
after(async () => {
  await closeBrowsers();
  await stopServers();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

const { cli, pack } = commandLine(ORBIT_LEVEL, () => root);
const shipped = (n) => fs.readFileSync(path.join(BUILD, String(n)));

// The game's fewest frames and its plan, as `orbit-level solve 1 2` finds them.
function solved(one, two) {
  const run = cli(["solve", "1", "2", "--plan-out", "plan"], { 1: one, 2: two });
  assert.equal(run.status, 0, run.stdout + run.stderr);
  const frames = Number(run.stdout.match(/the game: won in frame (\d+)/)[1]);
  return { frames, plans: [run.read("plan.1"), run.read("plan.2")] };
}
// A plan file's runs: [key, frames].
const planRuns = (text) => String(text).split("\n").filter((l) => l && !l.startsWith("#"))
  .map((l) => l.split(" ")).map(([k, n]) => [k, Number(n)]);

// The desktop's fingerprint of every frame, and its ending, for the plans played one after
// the other.
function desktopFrames(one, two, plans) {
  const dir = fs.mkdtempSync(path.join(root, "desktop-"));
  fs.writeFileSync(path.join(dir, "1"), one);
  fs.writeFileSync(path.join(dir, "2"), two);
  fs.writeFileSync(path.join(dir, "plan"), Buffer.concat(plans));
  const lines = execFileSync(FRAME_HASHES, [path.join(dir, "1"), path.join(dir, "2"), path.join(dir, "plan")],
                             { encoding: "utf8" }).trim().split("\n");
  return { hashes: lines.slice(0, -1), ending: lines.at(-1).replace(/^ending /, "") };
}

// A folder with a page's files (the tests' page unless another is named) and two levels.
function site(one, two, from = WEB) {
  const dir = fs.mkdtempSync(path.join(root, "site-"));
  for (const file of fs.readdirSync(from).filter((f) => f !== "1" && f !== "2"))
    fs.copyFileSync(path.join(from, file), path.join(dir, file));
  fs.writeFileSync(path.join(dir, "1"), one);
  fs.writeFileSync(path.join(dir, "2"), two);
  return dir;
}

// A page in `context` (the browser's own unless given), once its module is there and its
// first game (or the run of its link) is offered.
async function open(url, context = browser.defaultBrowserContext()) {
  const page = await context.newPage();
  await page.bringToFront();
  await page.setViewport({ width: 900, height: 800 });
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(String(e)));
  page.requested = [];
  page.on("request", (r) => page.requested.push(new URL(r.url()).pathname));
  await page.goto(url);
  await page.waitForFunction(() => window.orbit && window.orbit.state.module !== null);
  await page.evaluate(() => window.orbit.ready);
  return page;
}
const text = (page, selector) => page.$eval(selector, (e) => (e.hidden || e.closest("[hidden]") ? null : e.textContent));
async function parShown(page, timeout = 60000) {
  await page.waitForFunction(() => {
    const par = document.querySelector("#result .par");
    return !document.getElementById("result").hidden && par.textContent && !/searching/.test(par.textContent);
  }, { timeout });
  return text(page, "#result .par");
}

// Plays runs of keys on a stepping page with real key events, frame by frame; the frames'
// fingerprints.
async function playKeys(page, runs) {
  const held = new Set();
  const hashes = [];
  for (const [key, n] of runs) {
    await holdAsPlanned(page, key, held);
    hashes.push(...(await page.evaluate((k) => window.orbit.step(k), n)));
  }
  for (const k of held) await page.keyboard.up(k);
  return hashes;
}

// The link "Share this run" gives.
async function sharedLink(page) {
  await page.click("#share");
  await page.waitForSelector("#shared:not([hidden]) a[href]");
  return page.$eval("#shared a", (a) => a.href);
}

describe("a run shared by link", () => {
  test("played, shared and watched in another browser: the desktop's frames, ending and par", async () => {
    const one = shipped(1), two = shipped(2);
    const { frames, plans } = solved(one, two);
    const desktop = desktopFrames(one, two, plans);
    assert.equal(desktop.ending, "game-complete");
    const served = await serveFolder(site(one, two));
    const player = await open(`${served.url}index.html?step&hash`);
    const played = await playKeys(player, [...planRuns(plans[0]), ...planRuns(plans[1])]);
    assert.deepEqual(played, desktop.hashes);
    assert.equal(await text(player, "#result .ended"), `won in frame ${frames}`);
    const link = await sharedLink(player);
    const fragment = link.slice(link.indexOf("#"));
    // The same run as orbit-level writes it from the plan files, and back.
    const made = cli(["link", "1", "2", "--plan", "p1", "--plan", "p2"], { 1: one, 2: two, p1: plans[0], p2: plans[1] });
    assert.equal(made.status, 0, made.stderr);
    assert.equal(made.stdout.trim(), fragment);
    const back = cli(["open-link", link, "run"]);
    assert.equal(back.status, 0, back.stderr);
    assert.deepEqual([back.read("run.level1"), back.read("run.level2")], [one, two]);
    assert.deepEqual(planRuns(back.read("run.1")), planRuns(plans[0]));
    assert.deepEqual(planRuns(back.read("run.2")), planRuns(plans[1]));

    // Another browser, with nothing kept: the run is offered, and watched frame for frame.
    const elsewhere = await browser.createBrowserContext();
    const watcher = await open(link, elsewhere);
    assert.equal(await text(watcher, "#run .claim"), `A run on these levels: won in frame ${frames}.`);
    assert.deepEqual(watcher.requested.filter((p) => /\/[12]$/.test(p)), [], "the levels were fetched");
    await watcher.click("#watch");
    const watched = await watcher.evaluate(() => window.orbit.step(5000));
    assert.equal(watched.length, desktop.hashes.length);
    assert.deepEqual(watched, desktop.hashes);
    assert.equal(await watcher.evaluate(() => window.orbit.state.ending), "game-complete");
    assert.equal(await text(watcher, "#result .ended"), `won in frame ${frames}`);
    assert.equal(await parShown(watcher), `par ${frames}`);
    assert.equal(await text(watcher, "#watch"), "Watch again");
    assert.equal(await text(watcher, "#share"), null, "a watched run is shared by its own link");
    assert.deepEqual([...player.errors, ...watcher.errors], []);
    await elsewhere.close();
    await player.close();
    await served.stop();
  });

  // A run that ends with Esc, and one that ends on an obstacle in level 1, shared from the
  // page: each watched to the same frames and the same words as played.
  test("runs that end otherwise than won are watched to the same ending", async () => {
    const one = pack("coin 1000 1000\nobstacle 320 430\n"), two = pack("coin 1000 1000\n");
    const served = await serveFolder(site(one, two));
    const cases = [
      { name: "Esc after 40 frames", runs: [["A", 20], ["-", 20]], esc: true, ending: "quit" },
      { name: "an obstacle", runs: [["S", 400]], ending: "obstacle" },
    ];
    for (const c of cases) {
      const player = await open(`${served.url}index.html?step&hash`);
      let played = await playKeys(player, c.esc ? c.runs.slice(0, -1) : c.runs);
      if (c.esc) {
        const [, n] = c.runs.at(-1);
        played.push(...(await player.evaluate((k) => window.orbit.step(k), n - 1)));
        await player.keyboard.press("Escape");
        played.push(...(await player.evaluate(() => window.orbit.step(1))));
      }
      assert.equal(await player.evaluate(() => window.orbit.state.ending), c.ending, c.name);
      const words = await text(player, "#result .ended");
      const link = await sharedLink(player);
      // An ending other than Esc comes in a frame that is never shown.
      const frame = played.length + (c.ending === "quit" ? 0 : 1);
      assert.match(link, new RegExp(`&end=${c.ending}\\.${frame}$`), c.name);
      const watcher = await open(link);
      await watcher.click("#watch");
      const watched = await watcher.evaluate(() => window.orbit.step(5000));
      assert.deepEqual(watched, played, c.name);
      assert.equal(await watcher.evaluate(() => window.orbit.state.ending), c.ending, c.name);
      assert.equal(await text(watcher, "#result .ended"), words, c.name);
      await watcher.close();
      await player.close();
    }
    await served.stop();
  });

  test("a broken run says what is wrong, as orbit-level does, and still offers its levels", async () => {
    const one = shipped(1), two = shipped(2);
    const { plans } = solved(one, two);
    const made = cli(["link", "1", "2", "--plan", "p1", "--plan", "p2"], { 1: one, 2: two, p1: plans[0], p2: plans[1] });
    const fragment = made.stdout.trim();
    const other = Buffer.from(pack("coin 400 400\n")).toString("base64url");
    const firstKeys = fragment.match(/k1=([AS-])/)[1];
    const cases = [
      { name: "level 2 not base64url", link: fragment.replace(/&2=/, "&2=%"), levels: false },
      { name: "keys changed", link: fragment.replace(/k1=[AS-]/, `k1=${firstKeys === "A" ? "S" : "A"}`), levels: true },
      { name: "another level 1", link: fragment.replace(/#1=[^&]*/, `#1=${other}`), levels: true },
      { name: "the claim changed", link: fragment.replace(/end=game-complete\.\d+/, "end=game-complete.1000"), levels: true },
      { name: "cut short", link: fragment.slice(0, fragment.indexOf("k2=") + 5), levels: true },
    ];
    const served = await serveFolder(site(one, two, PLAYERS_WEB));
    const page = await open(`${served.url}index.html`);
    for (const c of cases) {
      await page.evaluate((hash) => (location.hash = hash), c.link);
      await page.waitForFunction(() => !document.getElementById("run").hidden);
      const said = await text(page, "#message");
      assert.match(said, /^This run cannot be watched: ./, c.name);
      const command = cli(["open-link", `${served.url}index.html${c.link}`, "run"]);
      assert.notEqual(command.status, 0, `${c.name}: orbit-level took it`);
      assert.ok((command.stdout + command.stderr).includes(said.replace("This run cannot be watched: ", "")),
                `${c.name}: the page says "${said}", orbit-level "${command.stdout + command.stderr}"`);
      assert.equal(await text(page, "#watch"), null, c.name);
      assert.equal(await text(page, "#play-levels") !== null, c.levels, c.name);
    }
    // Its levels, played: a level link in the address, a game on them.
    await page.click("#play-levels");
    await page.waitForFunction(() => window.orbit.state.running);
    assert.match(await page.evaluate(() => location.hash), /^#1=[^&]+&2=[^&]+$/);
    assert.deepEqual(page.errors, []);
    await page.close();
    await served.stop();
  });

  test("watching pauses, goes a frame at a time, and goes on", async () => {
    const one = pack("coin 1000 1000\n"), two = pack("coin 1000 1000\n");
    const made = cli(["link", "1", "2", "--plan", "p1"], { 1: one, 2: two, p1: "- 600\n" });
    assert.equal(made.status, 0, made.stderr);
    const served = await serveFolder(site(one, two));
    const page = await open(`${served.url}index.html${made.stdout.trim()}`);
    await page.click("#watch");
    const shown = () => page.evaluate(() => window.orbit.state.presents.length);
    await page.waitForFunction(() => window.orbit.state.presents.length >= 30);
    await page.click("#pause");
    const paused = await shown();
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await shown(), paused, "frames went on while paused");
    for (let i = 1; i <= 3; ++i) {
      await page.click("#next-frame");
      assert.equal(await shown(), paused + i);
    }
    await page.click("#pause");
    await page.waitForFunction((n) => window.orbit.state.presents.length >= n + 30, {}, paused);
    await page.close();
    await served.stop();
  });
});

describe("par", () => {
  // The shipped levels, and a pair where winning level 1 as soon as possible leaves level 2
  // slower than a later ending of level 1 does.
  const pairs = [
    ["the shipped levels", () => [shipped(1), shipped(2)]],
    ["a pair only the whole game's search wins in its fewest frames",
     () => [pack("coin 259 196\ncoin 219 521\n"), pack("coin 194 492\ncoin 231 460\ncoin 124 225\ncoin 32 179\n")]],
  ];
  for (const [name, levels] of pairs) {
    test(`${name}: par is solve's game, and is kept for the next visit`, async () => {
      const [one, two] = levels();
      const { frames } = solved(one, two);
      const served = await serveFolder(site(one, two, PLAYERS_WEB));
      const context = await browser.createBrowserContext();
      const page = await open(`${served.url}index.html`, context);
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => !document.getElementById("result").hidden);
      assert.match(await text(page, "#result .ended"), /^the game ended in frame \d+, in level 1: Esc was pressed$/);
      assert.equal(await parShown(page), `par ${frames}`);
      assert.ok(page.requested.includes("/editor-worker.js"));
      // The next visit: par from what the browser kept, with no search.
      const again = await open(`${served.url}index.html`, context);
      await again.keyboard.press("Escape");
      assert.equal(await parShown(again, 2000), `par ${frames}`);
      assert.ok(!again.requested.includes("/editor-worker.js"), "par was searched again");
      assert.deepEqual([...page.errors, ...again.errors], []);
      await context.close();
      await served.stop();
    });
  }
});

describe("without a network, after one visit", () => {
  test("a run link is watched, and the editor opens and solves", async () => {
    const one = pack("coin 400 320\n"), two = pack("coin 320 400\n");
    const made = cli(["link", "1", "2", "--plan", "p1", "--plan", "p2"],
                     { 1: one, 2: two, ...Object.fromEntries(solved(one, two).plans.map((p, i) => [`p${i + 1}`, p])) });
    assert.equal(made.status, 0, made.stderr);
    const dir = site(one, two, PLAYERS_WEB);
    const served = await serveFolder(dir);
    const context = await browser.createBrowserContext();
    const first = await open(`${served.url}index.html`, context);
    await first.evaluate(() => navigator.serviceWorker.ready);
    await first.close();
    const port = served.port;
    await served.stop();

    const page = await open(`http://127.0.0.1:${port}/index.html${made.stdout.trim()}`, context);
    await page.click("#watch");
    await page.waitForFunction(() => window.orbit.state.ending === "game-complete", { timeout: 30000 });
    assert.match(await text(page, "#result .ended"), /^won in frame \d+$/);
    assert.match(await parShown(page), /^par \d+$/);

    const editor = await context.newPage();
    await editor.goto(`http://127.0.0.1:${port}/editor.html`);
    await editor.waitForFunction(() => window.editor);
    await editor.evaluate(() => window.editor.ready);
    await editor.click("#solve");
    await editor.waitForFunction(() => document.getElementById("verdict").textContent.includes("the game:"),
                                 { timeout: 30000 });
    assert.match(await editor.$eval("#verdict", (e) => e.textContent), /the game: won in frame \d+/);
    await context.close();
  });
});

if (FIGURES) {
  test("figures: the links, par's time, the main thread while par is searched, the page's size", async (t) => {
    // The shipped game's link, and the longest game: level 1 won in its last frame, level 2
    // played until its speed runs out with the keys changed every frame.
    const one = shipped(1), two = shipped(2);
    const { plans } = solved(one, two);
    const link = cli(["link", "1", "2", "--plan", "p1", "--plan", "p2"], { 1: one, 2: two, p1: plans[0], p2: plans[1] });
    t.diagnostic(`the shipped game's run link (its fragment): ${link.stdout.trim().length} characters`);

    const served = await serveFolder(site(one, two, WEB));
    // Par's time: the first visit (searched), and the next (kept).
    const kept = await browser.createBrowserContext();
    for (const visit of ["first", "next"]) {
      const page = await open(`${served.url}index.html`, kept);
      const began = await page.evaluate(() => performance.now());
      await page.keyboard.press("Escape");
      await parShown(page, 120000);
      const took = (await page.evaluate(() => performance.now())) - began;
      t.diagnostic(`par for the shipped levels, ${visit} visit: ${(took / 1000).toFixed(2)} s after the game's first frame`);
      await page.close();
    }
    // The main thread's time a frame, and the gaps between frames, while par is searched and
    // once it is kept.
    for (const searching of [true, false]) {
      const context = searching ? await browser.createBrowserContext() : kept;
      const page = await open(`${served.url}index.html`, context);
      const others = measureOtherWork();
      await page.waitForFunction(() => window.orbit.state.presents.length >= 300, { timeout: 30000 });
      const busy = others.stop();
      const { work, presents, deadlines } = await page.evaluate(() => {
        const { work, presents, deadlines } = window.orbit.state;
        return { work, presents, deadlines };
      });
      const sorted = [...work].sort((a, b) => a - b);
      const gaps = presents.slice(1).map((p, i) => p - presents[i]);
      const steps = deadlines.slice(1).map((d, i) => d - deadlines[i]);
      const off = steps.filter((s) => s !== 16 && s !== 17).length;
      t.diagnostic(`${searching ? "par searched" : "par kept"}: main thread a frame median ${sorted[sorted.length >> 1].toFixed(2)} ms, ` +
                   `99th ${sorted[Math.floor(sorted.length * 0.99)].toFixed(2)} ms; gaps ${Math.min(...gaps).toFixed(1)}-${Math.max(...gaps).toFixed(1)} ms; ` +
                   `${off} of ${steps.length} deadlines off 16/17; other work ${busy?.toFixed(2)} cores`);
      whenIdle(busy, () => assert.ok(off <= 3, `${off} deadlines off the pattern`));
      await page.close();
    }
    // The page's size: what a player's first visit downloads before the first frame, and
    // what par adds after it.
    let before = 0, packed = 0;
    for (const file of ["index.html", "orbit.js", "orbit-web.js", "orbit-web.wasm"]) {
      const bytes = fs.readFileSync(path.join(PLAYERS_WEB, file));
      before += bytes.length;
      packed += zlib.gzipSync(bytes, { level: 9 }).length;
    }
    t.diagnostic(`the page before its first frame: ${before} bytes (${packed} gzipped)`);
    let par = 0, parPacked = 0;
    for (const file of ["editor-worker.js", "editor-web.js", "editor-web.wasm"]) {
      const bytes = fs.readFileSync(path.join(PLAYERS_WEB, file));
      par += bytes.length;
      parPacked += zlib.gzipSync(bytes, { level: 9 }).length;
    }
    t.diagnostic(`par's solver, fetched after the first frame: ${par} bytes (${parPacked} gzipped)`);
    await served.stop();
  });
}
