// The browser build in a real headless Chromium: the page's frames against the desktop
// build's for the same key scripts, play in real time (steering, Esc, losing the focus,
// pacing), the game's error texts on the page, and the figures of a long run.
//
//   ORBIT_WEB_DIR=build-web/web ORBIT_BUILD_DIR=build node --test tests/web/web_test.mjs
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const WEB = path.resolve(process.env.ORBIT_WEB_DIR ?? "build-web/web");
const BUILD = path.resolve(process.env.ORBIT_BUILD_DIR ?? "build");
const FRAME_HASHES = path.join(BUILD, "tests", "frame-hashes");
const ORBIT_LEVEL = path.join(BUILD, "orbit-level");
const SHOTS = process.env.ORBIT_WEB_SCREENSHOT; // where to save a picture of the page, if set

// A level file: counts, then coins and obstacles as 16-bit little-endian X, Y.
function level(coins = [], obstacles = []) {
  const out = [coins.length, obstacles.length];
  for (const [x, y] of [...coins, ...obstacles]) out.push(x & 255, x >> 8, y & 255, y >> 8);
  return Buffer.from(out);
}
const FAR_COIN = level([[1000, 1000]]); // never collected: the level can only time out

// A folder per case with the page and that case's level files, served on 127.0.0.1.
let server, base, root;
const MIME = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };

function site(name, levels) {
  const dir = path.join(root, name);
  fs.mkdirSync(dir);
  for (const file of ["index.html", "orbit.js", "orbit-web.js", "orbit-web.wasm"])
    fs.copyFileSync(path.join(WEB, file), path.join(dir, file));
  for (const [file, bytes] of Object.entries(levels)) fs.writeFileSync(path.join(dir, file), bytes);
  return `${base}/${name}/`;
}

let browser;
before(async () => {
  assert.ok(fs.existsSync(path.join(WEB, "orbit-web.wasm")),
            `no browser build in ${WEB}: run scripts/web.sh --build`);
  root = fs.mkdtempSync(path.join(os.tmpdir(), "orbit-web-"));
  server = http.createServer((req, res) => {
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
  browser = await puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    protocolTimeout: 120000,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--disable-quic",
           "--disable-background-timer-throttling", "--disable-renderer-backgrounding"],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

async function open(url) {
  const page = await browser.newPage();
  await page.bringToFront(); // a page in the background gets few animation frames
  await page.setViewport({ width: 700, height: 800 });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(url);
  await page.waitForFunction(() => window.orbit && window.orbit.state.module !== null);
  await page.evaluate(() => window.orbit.ready);
  page.errors = errors;
  return page;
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
  return { hashes: lines.slice(0, -1), ending: lines.at(-1).replace(/^ending /, "") };
}

// The same plan played in the page with real key events; Esc is pressed before the plan's
// last frame, which ends the game after it is shown, as the desktop run does.
async function pageFrames(page, runs) {
  const held = new Set();
  const hashes = [];
  const total = runs.reduce((sum, [, n]) => sum + n, 0);
  let played = 0;
  for (const [key, n] of runs) {
    for (const k of ["a", "s"]) {
      const want = key === k.toUpperCase();
      if (want && !held.has(k)) await page.keyboard.down(k);
      if (!want && held.has(k)) await page.keyboard.up(k);
      if (want) held.add(k);
      else held.delete(k);
    }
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
  const ending = await page.evaluate(() => window.orbit.state.ending);
  return { hashes, ending };
}

function solve(file, extra = []) {
  const planFile = file + ".plan";
  const out = execFileSync(ORBIT_LEVEL, ["solve", file, ...extra, "--plan-out", planFile],
                           { encoding: "utf8" });
  const next = out.match(/--angle (\S+) --radius (\S+)/);
  const runs = fs.readFileSync(planFile, "utf8").split("\n")
    .filter((l) => l && !l.startsWith("#")).map((l) => l.split(" ")).map(([k, n]) => [k, +n]);
  return { runs, next: ["--angle", next[1], "--radius", next[2]] };
}

describe("the page shows the desktop's frames", () => {
  const shipped = () => ({ 1: fs.readFileSync(path.join(BUILD, "1")),
                           2: fs.readFileSync(path.join(BUILD, "2")) });
  const cases = [
    ["a level that times out", () => ({ levels: { 1: FAR_COIN, 2: FAR_COIN },
                                        runs: [["-", 2100]] })],
    ["steering through the centre into an obstacle", () => ({
      levels: { 1: level([[1000, 1000]], [[200, 320]]), 2: FAR_COIN },
      runs: [["A", 40], ["-", 10], ["S", 300], ["A", 5], ["-", 400]] })],
    ["a coin, level 2, and Esc", () => ({
      levels: { 1: level([[334, 320]]), 2: level([[1000, 1000]], [[100, 100]]) },
      runs: [["-", 3], ["A", 30], ["S", 12], ["-", 20]] })],
    ["both shipped levels won by the solver's plans", () => {
      const dir = fs.mkdtempSync(path.join(root, "plans-"));
      const levels = shipped();
      for (const n of [1, 2]) fs.writeFileSync(path.join(dir, String(n)), levels[n]);
      const first = solve(path.join(dir, "1"));
      const second = solve(path.join(dir, "2"), first.next);
      // One more frame after the winning one, so that the plan's end is not the Esc frame.
      return { levels, runs: [...first.runs, ...second.runs, ["-", 1]] };
    }],
  ];
  for (const [name, make] of cases) {
    test(name, async () => {
      const { levels, runs } = make();
      const want = desktopFrames(levels, runs);
      const page = await open(site(name.replace(/\W+/g, "-"), levels) + "?step");
      const got = await pageFrames(page, runs);
      assert.deepEqual(page.errors, []);
      assert.equal(got.ending, want.ending);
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
      const got = await page.evaluate((startAngle) => {
        const m = window.orbit.state.module;
        const f32 = Math.fround;
        const out = [];
        let angle = f32(Number(startAngle)), speed = f32(2);
        for (;;) {
          let hash = 2166136261;
          for (let r = -294; r <= 294; ++r)
            for (const axis of [0, 1]) {
              hash = Math.imul(hash ^ (m._orbit_position(angle, r, axis) >>> 0), 16777619) >>> 0;
            }
          out.push(hash.toString(16).padStart(8, "0"));
          angle = f32(angle + speed);
          speed = f32(speed - f32(0.001));
          if (!(speed > 0)) break;
        }
        return out;
      }, start);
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

  test("frames follow the 16, 17, 17 ms pattern on animation frames", async () => {
    const page = await open(site("pacing", { 1: FAR_COIN, 2: FAR_COIN }));
    await waitFrames(page, 400);
    const { presents, deadlines } = await page.evaluate(() => {
      const { presents, deadlines } = window.orbit.state;
      return { presents, deadlines };
    });
    const times = presents.slice(-360), due = deadlines.slice(-360);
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
    await page.close();
  });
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
  const size = (f) => fs.statSync(path.join(WEB, f)).size;
  const files = ["index.html", "orbit.js", "orbit-web.js", "orbit-web.wasm"];
  const total = files.reduce((s, f) => s + size(f), 0);
  console.log(`main thread per frame: median ${sorted[sorted.length >> 1].toFixed(3)} ms, ` +
              `worst ${sorted.at(-1).toFixed(3)} ms over ${work.length} frames; ` +
              `download ${total} bytes (${files.map((f) => `${f} ${size(f)}`).join(", ")})`);
  assert.ok(sorted[sorted.length >> 1] < 4, "a frame takes a quarter of its time or more");
  await page.close();
});

// Not a check: the README's picture of the page, a second into the first shipped level.
test("a picture of the page", { skip: !SHOTS && "ORBIT_WEB_SCREENSHOT is not set" }, async () => {
  const levels = { 1: fs.readFileSync(path.join(BUILD, "1")), 2: fs.readFileSync(path.join(BUILD, "2")) };
  const page = await open(site("picture", levels));
  await waitFrames(page, 60);
  await page.screenshot({ path: SHOTS });
  await page.close();
});
