// The level editor (build-web/web/editor.html) in a real headless Chromium, driven with real
// mouse and key events, against the desktop build's orbit-level: the bytes of edited levels
// against `pack`, the warnings against `check`, the verdict on the game and its plans against
// `solve 1 2`, the tracks against `render --plan` pixel for pixel, errors of opened files
// against `dump` and `pack`; the time limit kept on a level of 255 coins, the page drawing on
// while a long search runs in its worker, and cancelled; share links both ways.
//   ORBIT_PLAYERS_WEB_DIR=build-web/web ORBIT_BUILD_DIR=build node --test tests/web/editor_test.mjs
// With ORBIT_EDITOR_SCREENSHOT=docs/editor.png it also saves a picture of the editor.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import zlib from "node:zlib";
import os from "node:os";
import path from "node:path";
import { closeBrowsers, launchChromium } from "./chromium.mjs";
import { measureOtherWork, whenIdle } from "./other_work.mjs";
import { commandLine } from "./command_line.mjs";
import { serveFolder, stopServers } from "./serve.mjs";
import { b64, linkFragment } from "./shared_link.mjs";

const WEB = path.resolve(process.env.ORBIT_PLAYERS_WEB_DIR ?? "build-web/web");
const BUILD = path.resolve(process.env.ORBIT_BUILD_DIR ?? "build");
const ORBIT_LEVEL = path.join(BUILD, "orbit-level");
const SHOT = process.env.ORBIT_EDITOR_SCREENSHOT;
const FIGURES = process.env.ORBIT_EDITOR_FIGURES; // measure the editor's download and solve times
const FIXTURES = new URL("../fixtures/", import.meta.url);
const EMPTY = Buffer.from([0, 0]);

let server, base, root, browser;
before(async () => {
  assert.ok(fs.existsSync(path.join(WEB, "editor-web.wasm")),
            `no editor in ${WEB}: run scripts/web.sh --build`);
  root = fs.mkdtempSync(path.join(os.tmpdir(), "orbit-editor-"));
  server = await serveFolder(WEB);
  base = server.url.replace(/\/$/, "");
  browser = await launchChromium();
});

// Whatever a failing test left open (a server it had not stopped yet) is closed too: open, it
// would keep the run from ever ending.
after(async () => {
  await closeBrowsers();
  await stopServers();
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

// --- the command line ---

const { cli, pack } = commandLine(ORBIT_LEVEL, () => root);
// Timings differ from run to run: "(N states, 0.12 s)" keeps its states, loses its seconds.
const untimed = (text) => text.replace(/\d+\.\d\d s\)/g, "T s)");

// --- the page ---


async function openEditor(one = EMPTY, two = EMPTY) {
  const page = await browser.newPage();
  await page.bringToFront();
  await page.setViewport({ width: 1200, height: 900 });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("console", (m) => m.type() === "error" && errors.push(`console: ${m.text()}`));
  page.errors = errors;
  await page.goto(`${base}/editor.html${linkFragment(one, two)}`);
  await page.waitForFunction(() => window.editor);
  await page.evaluate(() => window.editor.ready);
  return page;
}

// What the page's Save button for `file` (1, 2, 1.txt, 2.txt) downloads.
async function saved(page, file) {
  const dir = fs.mkdtempSync(path.join(root, "saved-"));
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: dir });
  await page.click(`#save-${file.replace(".", "-")}`);
  const where = path.join(dir, file); // the name it has once the download is complete
  for (let i = 0; i < 400 && !fs.existsSync(where); ++i) await new Promise((r) => setTimeout(r, 25));
  await cdp.detach();
  return fs.readFileSync(where);
}
const bytesOf = (page, level) => saved(page, String(level));

// Opens files through the page's file picker: [name, bytes] each, the name deciding the level.
async function openFiles(page, files) {
  const dir = fs.mkdtempSync(path.join(root, "open-"));
  for (const [name, bytes] of files) fs.writeFileSync(path.join(dir, name), bytes);
  const before = await page.evaluate(() => window.editor.state.revision);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open")]);
  await chooser.accept(files.map(([name]) => path.join(dir, name)));
  await page.waitForFunction((n) => window.editor.state.revision >= n, {}, before + files.length);
}
const textOf = (page, id) => page.$eval(`#${id}`, (e) => e.textContent);

// Where an arena pixel is on the screen.
async function at(page, x, y) {
  const box = await (await page.$("#overlay")).boundingBox();
  return [box.x + ((x + 0.5) * box.width) / 640, box.y + ((y + 0.5) * box.height) / 640];
}
async function click(page, x, y, { shift = false } = {}) {
  if (shift) await page.keyboard.down("Shift");
  await page.mouse.click(...(await at(page, x, y)));
  if (shift) await page.keyboard.up("Shift");
}
async function drag(page, [x0, y0], [x1, y1]) {
  await page.mouse.move(...(await at(page, x0, y0)));
  await page.mouse.down();
  await page.mouse.move(...(await at(page, (x0 + x1) / 2, (y0 + y1) / 2)));
  await page.mouse.move(...(await at(page, x1, y1)));
  await page.mouse.up();
}
async function keys(page, ...names) {
  for (const name of names) {
    const parts = name.split("+");
    for (const k of parts.slice(0, -1)) await page.keyboard.down(k);
    await page.keyboard.press(parts.at(-1));
    for (const k of parts.slice(0, -1).reverse()) await page.keyboard.up(k);
  }
}

describe("editing", () => {
  test("a level holds 255 coins and 255 obstacles: one more is refused and the level kept", async () => {
    const full = Buffer.concat([Buffer.from([255, 255]), Buffer.alloc(4 * 510, 1)]);
    const page = await openEditor(full);
    await click(page, 320, 200);
    await click(page, 320, 200, { shift: true });
    assert.deepEqual(await bytesOf(page, 1), full);
    assert.equal(await textOf(page, "message"), "A level holds at most 255 coins and 255 obstacles.");
    await page.close();
  });

  test("objects placed, moved, deleted and reordered with the mouse and keys give pack's bytes", async () => {
    const page = await openEditor();
    await click(page, 100, 100); // coin A
    await click(page, 200, 150); // coin B
    await click(page, 400, 400, { shift: true }); // obstacle C
    await page.click('input[name="tool"][value="obstacle"]');
    await click(page, 500, 200); // obstacle D
    await page.click('input[name="tool"][value="coin"]');
    await click(page, 300, 500); // coin E: after the coins, before the obstacles
    await drag(page, [100, 100], [150, 120]); // A moved
    assert.equal(await textOf(page, "pointer"), "(150, 120)");
    await click(page, 200, 150); // B selected ...
    await keys(page, "Delete"); // ... and gone
    await click(page, 400, 400); // C selected, nudged by the keys
    await keys(page, "ArrowRight", "ArrowRight", "ArrowRight", "ArrowUp", "Shift+ArrowDown");
    await keys(page, "Control+z", "Control+y", "Control+z", "Control+Shift+Z");
    // E put before A in the list, by its entry and the button.
    await page.click("#objects li:nth-child(2) button");
    await page.click("#earlier");
    const want = "coin 300 500\ncoin 150 120\nobstacle 403 409\nobstacle 500 200\n";
    assert.deepEqual(await bytesOf(page, 1), pack(want));
    assert.deepEqual(await page.$$eval("#objects button", (b) => b.map((e) => e.textContent)),
                     ["coin 1 at (300, 500)", "coin 2 at (150, 120)", "obstacle 1 at (403, 409)",
                      "obstacle 2 at (500, 200)"]);
    assert.equal(String(await saved(page, "1.txt")),
                 cli(["dump", "1"], { 1: pack(want) }).stdout);
    // Every edit undone, one at a time, is the empty level again; level 2 was never touched.
    for (let i = 0; i < 13; ++i) await keys(page, "Control+z");
    assert.deepEqual(await bytesOf(page, 1), EMPTY);
    assert.deepEqual(await bytesOf(page, 2), EMPTY);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // The x and y fields take a coordinate a level file holds (0-65535), digits only; anything
  // else is refused and the field shows the object's coordinate again.
  const FIELDS = [
    ["x", "", false], ["y", "", false], ["x", "12e", false], ["y", "-1", false], ["x", "2.5", false],
    ["y", "65536", false], ["x", "0", true], ["y", "65535", true], ["x", " 7", true],
  ];
  test("the x and y fields move the selection to a coordinate, and refuse anything else", async () => {
    const page = await openEditor(pack("coin 100 200\n"));
    await page.click("#objects li:nth-child(1) button");
    let [x, y] = [100, 200];
    for (const [axis, typed, taken] of FIELDS) {
      await page.click(`#${axis}`, { clickCount: 3 });
      await keys(page, "Backspace");
      if (typed) await page.keyboard.type(typed);
      await keys(page, "Tab");
      if (taken) [x, y] = axis === "x" ? [Number(typed), y] : [x, Number(typed)];
      assert.equal(await textOf(page, "objects"), `coin 1 at (${x}, ${y})`, `${axis} = "${typed}"`);
      assert.equal(await page.$eval(`#${axis}`, (e) => e.value), String(axis === "x" ? x : y),
                   `${axis} = "${typed}" in the field`);
    }
    assert.deepEqual(await bytesOf(page, 1), pack(`coin ${x} ${y}\n`));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("the keyboard alone adds, nudges and deletes, on level 2", async () => {
    const page = await openEditor();
    await page.focus('input[name="level"][value="2"]');
    await keys(page, "Space");
    await page.focus("#add-obstacle");
    await keys(page, "Enter");
    await page.focus("#add-coin");
    await keys(page, "Enter");
    await page.focus("#overlay");
    await keys(page, "Shift+ArrowUp", "Shift+ArrowUp", "ArrowLeft");
    await page.focus("#add-coin");
    await keys(page, "Enter");
    await page.focus("#overlay");
    await keys(page, "Delete");
    assert.deepEqual(await bytesOf(page, 2), pack("coin 319 300\nobstacle 320 320\n"));
    assert.deepEqual(await bytesOf(page, 1), EMPTY);
    await page.close();
  });
});

// --- check ---

const WARNED = [
  ["nothing to warn about", "coin 320 100\nobstacle 500 320\n"],
  ["a coin outside the arena, no orbit reaches it", "coin 5 5\ncoin 320 200\n"],
  ["an obstacle on the start position", "coin 320 100\nobstacle 335 320\n"],
  ["an obstacle on the starting ring", "coin 320 100\nobstacle 320 340\n"],
  ["no coins", "obstacle 600 600\n"],
  ["a coin past the window", "coin 65535 700\nobstacle 320 100\nobstacle 9000 2\n"],
];

describe("the keyboard alone", () => {
  test("Tab reaches every control, and each has a name", async () => {
    const page = await openEditor(pack("coin 320 100\nobstacle 500 320\n"));
    const controls = await page.$$eval("#overlay, button:not([disabled]), input:not([disabled]), a[href]",
                                       (all) => all.map((e) => e.id || e.textContent || e.name));
    const reached = new Set();
    for (let i = 0; i < 3 * controls.length && reached.size < controls.length; ++i) {
      await keys(page, "Tab");
      reached.add(await page.evaluate(() => {
        const e = document.activeElement;
        return e.id || e.textContent || e.name;
      }));
    }
    // Radio buttons are one stop a group, their arrows move within it.
    const missing = controls.filter((c) => !reached.has(c) && c !== "level" && c !== "tool");
    assert.deepEqual(missing, []);
    const snapshot = await page.accessibility.snapshot();
    const unnamed = [];
    const walk = (n) => {
      if (["button", "radio", "checkbox", "textbox", "spinbutton", "link", "application"].includes(n.role) && !n.name?.trim())
        unnamed.push(n.role);
      (n.children ?? []).forEach(walk);
    };
    walk(snapshot);
    assert.deepEqual(unnamed, []);
    await page.close();
  });
});

describe("check", () => {
  test("the warnings are check's for levels that give each warning", async () => {
    const page = await openEditor();
    for (const [name, text] of WARNED) {
      const bytes = pack(text);
      await openFiles(page, [["1", bytes]]);
      assert.equal(await textOf(page, "warnings"), cli(["check", "1"], { 1: bytes }).stdout, name);
    }
    await page.close();
  });

  test("the warnings follow every edit", async () => {
    const page = await openEditor(pack("coin 320 100\n"));
    await click(page, 335, 320, { shift: true }); // on the start position
    assert.equal(await textOf(page, "warnings"),
                 cli(["check", "1"], { 1: pack("coin 320 100\nobstacle 335 320\n") }).stdout);
    await drag(page, [335, 320], [320, 338]); // onto the starting ring
    assert.equal(await textOf(page, "warnings"),
                 cli(["check", "1"], { 1: pack("coin 320 100\nobstacle 320 338\n") }).stdout);
    await keys(page, "Delete");
    assert.equal(await textOf(page, "warnings"),
                 cli(["check", "1"], { 1: pack("coin 320 100\n") }).stdout);
    await page.close();
  });
});

// --- solve ---

// The page's canvas against a PNG that orbit-level drew: the pixels that differ.
async function differingPixels(page, png) {
  return page.evaluate(async (bytes) => {
    const bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)], { type: "image/png" }));
    const canvas = new OffscreenCanvas(640, 640);
    const c = canvas.getContext("2d");
    c.drawImage(bitmap, 0, 0);
    const want = c.getImageData(0, 0, 640, 640).data;
    const got = document.getElementById("picture").getContext("2d").getImageData(0, 0, 640, 640).data;
    let differ = 0;
    for (let i = 0; i < want.length; i += 4)
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) ++differ;
    return differ;
  }, [...png]);
}

// The frames a plan file holds.
const planFrames = (text) => text.split("\n").filter((l) => /^[AS-] \d+$/.test(l))
  .reduce((n, l) => n + Number(l.split(" ")[1]), 0);

async function solveInPage(page) {
  await page.click("#solve");
  await page.waitForFunction(() => !window.editor.state.solve, { timeout: 60000, polling: 50 });
}

const shipped = (n) => fs.readFileSync(path.join(BUILD, String(n)));
// Level pairs and the game's answer to each: its exit status, and the frame the game is won in
// where that is known to hold whatever the machine (the search proves it shortest).
const SOLVED = [
  ["the shipped levels", () => [shipped(1), shipped(2)], 0],
  ["won, and level 2 from where level 1 ends", () =>
    [pack("coin 320 200\n"), pack("coin 500 320\nobstacle 320 100\n")], 0],
  // Level 1's shortest plan leaves the player on level 2's obstacle in its first frame: the
  // game is won by winning level 1 later, or at another radius.
  ["won only by a longer plan for level 1", () =>
    [pack("coin 520 320\n"), pack("obstacle 512 303\n")], 0, 190],
  ["no plan: level 1 blocked at the start", () => [pack("coin 320 100\nobstacle 335 320\n"), shipped(2)], 3],
  ["no plan in level 2: a coin out of every orbit's reach", () =>
    [pack("coin 320 200\n"), pack("coin 1000 1000\n")], 3],
  ["no plan in level 2: a coin no way of playing reaches", () =>
    [pack("coin 320 200\n"), pack("coin 320 40\nobstacle 320 15\nobstacle 295 40\nobstacle 345 40\nobstacle 320 65\n")], 3],
];

describe("solve", () => {
  for (const [name, levels, status, gameFrames] of SOLVED) {
    test(`${name}: solve's verdict on the game and its plans, render's tracks`, async () => {
      const [one, two] = levels();
      const want = cli(["solve", "1", "2", "--plan-out", "plan"], { 1: one, 2: two });
      assert.equal(want.status, status, want.stdout + want.stderr);
      const page = await openEditor(one, two);
      await solveInPage(page);
      assert.equal(untimed(await textOf(page, "verdict")), untimed(want.stdout));
      const plans = await page.evaluate(() => window.editor.state.plans);
      const watchable = !(await page.$eval("#watch", (b) => b.disabled));
      if (status !== 0) {
        // No plan wins the game: none is kept, no track is drawn, nothing to watch.
        assert.deepEqual(plans, {});
        assert.equal(watchable, false);
        for (const level of [1, 2]) {
          await page.click(`input[name="level"][value="${level}"]`);
          const drawn = cli(["render", String(level), "level.png"], { 1: one, 2: two });
          assert.equal(await differingPixels(page, fs.readFileSync(path.join(drawn.dir, "level.png"))), 0,
                       `level ${level} without a track`);
        }
      } else {
        assert.ok(watchable);
        const frames = Number(want.stdout.match(/^the game: won in frame (\d+) /m)[1]);
        if (gameFrames) assert.equal(frames, gameFrames);
        // Level 2 starts where the game's plan leaves the player in level 1, as solve said.
        const starts = [[], want.stdout.match(/--angle \S+ --radius \S+/)[0].split(" ")];
        for (const level of [1, 2]) {
          // solve --plan-out PLAN writes each level's part as PLAN.1 and PLAN.2.
          const file = path.join(want.dir, `plan.${level}`);
          assert.equal(plans[level].plan, fs.readFileSync(file, "utf8"), `level ${level}'s plan`);
          const drawn = cli(["render", String(level), "track.png", "--plan", file, ...starts[level - 1]],
                            { 1: one, 2: two });
          assert.equal(drawn.status, 0, drawn.stderr);
          await page.click(`input[name="level"][value="${level}"]`);
          assert.equal(await differingPixels(page, fs.readFileSync(path.join(drawn.dir, "track.png"))), 0,
                       `level ${level}'s track`);
        }
        assert.equal(planFrames(plans[1].plan) + planFrames(plans[2].plan), frames);
        // The plans watched (when short enough to watch in a test): the game itself plays them
        // to the last coin of level 2, in the frames solve said.
        if (frames < 600) {
          await page.click("#watch");
          await page.waitForFunction(() => document.getElementById("watching").textContent.startsWith("the game ended"),
                                     { timeout: 30000 });
          // orbit-level play --plan's words (docs/making-levels.md).
          assert.equal(await textOf(page, "watching"), `the game ended in frame ${frames}, in level 2: ` +
                       `every coin of both levels was taken (the plan has ${frames} frames)`);
        }
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  // The largest level a level file holds, as a level maker might fill it: 255 coins on a grid
  // over the arena, more than any search answers in the time the editor gives it.
  const GRID = [];
  for (let y = 40; y < 620; y += 32)
    for (let x = 40; x < 620; x += 32)
      if ((x - 320) ** 2 + (y - 320) ** 2 <= 290 ** 2) GRID.push(`coin ${x} ${y}\n`);
  test("a level of 255 coins is answered within half a second of the editor's time limit", async (t) => {
    const page = await openEditor();
    await solveInPage(page); // the worker has its module: the time is the search's
    await openFiles(page, [["1", pack(GRID.slice(0, 255).join(""))]]);
    assert.equal(await page.evaluate(() => window.editor.state.levels[1].length), 255);
    const limit = await page.evaluate(() => window.editor.state.module._editor_default_time_limit());
    const otherWork = measureOtherWork();
    const took = await page.evaluate(() => new Promise((resolve) => {
      const begin = performance.now();
      document.getElementById("solve").click();
      const poll = () => (window.editor.state.solve ? setTimeout(poll, 5) : resolve((performance.now() - begin) / 1000));
      poll();
    }));
    const others = otherWork.stop();
    const verdict = await textOf(page, "verdict");
    t.diagnostic(`answered after ${took.toFixed(2)} s (the limit: ${limit} s; ${others?.toFixed(2)} cores of other work)`);
    assert.match(verdict, /the time limit ran out/);
    assert.ok(took >= limit, `answered after ${took.toFixed(2)} s, before the time limit of ${limit} s ran out`);
    whenIdle(others, () => assert.ok(took <= limit + 0.5, `answered after ${took.toFixed(2)} s: ${verdict}`));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("the page keeps drawing during a long search, and cancel ends it", async () => {
    const slow = pack(fs.readFileSync(new URL("slow_level.txt", FIXTURES), "utf8"));
    const page = await openEditor(slow, EMPTY);
    await page.evaluate(() => {
      window.gaps = [];
      let last = performance.now();
      const frame = (now) => {
        window.gaps.push(now - last);
        last = now;
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
    await page.click("#solve");
    await page.waitForFunction(() => /^the game: frame \d+/.test(document.getElementById("progress").textContent),
                               { timeout: 20000, polling: 50 });
    await page.evaluate(() => (window.gaps = []));
    const otherWork = measureOtherWork();
    await new Promise((r) => setTimeout(r, 2500));
    const others = otherWork.stop();
    const { gaps, solving } = await page.evaluate(() => ({ gaps: window.gaps, solving: !!window.editor.state.solve }));
    assert.ok(solving, "the search ended before it could be watched");
    // The page's frames are the machine's to give: bounded only when no other work took it.
    whenIdle(others, () => {
      assert.ok(gaps.length > 100, `${gaps.length} animation frames in 2.5 s`);
      assert.ok(Math.max(...gaps) <= 50, `a gap of ${Math.max(...gaps).toFixed(1)} ms: ${gaps.map((g) => g.toFixed(0)).join(" ")}`);
    });
    await page.click("#cancel");
    assert.equal(await textOf(page, "progress"), "cancelled");
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(await textOf(page, "progress"), "cancelled");
    assert.equal(await textOf(page, "verdict"), "");
    assert.equal(await page.$eval("#solve", (b) => b.disabled), false);
    assert.equal(await page.$eval("#cancel", (b) => b.disabled), true);
    // The next search runs in a new worker.
    await openFiles(page, [["1", pack("coin 320 200\n")]]);
    await solveInPage(page);
    assert.match(await textOf(page, "verdict"), /^1: won in frame \d+/);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

// A search ended (by Cancel, or by a new link in the address) once the network has gone, with
// no copy of the editor kept by the service worker (a browser that keeps none; the offline
// copy is tested in runs_test.mjs): the next search's worker cannot be loaded, and Solve says
// so, rather than "solving…" for ever.
describe("solve with the network gone", () => {
  const cases = [
    ["after Cancel", (page) => page.click("#cancel")],
    ["after a link arrived mid-search", (page) => page.evaluate((hash) => {
      location.hash = hash;
    }, linkFragment(pack("coin 320 200\n"), EMPTY))],
  ];
  for (const [name, end] of cases) {
    test(name, async () => {
      const slow = pack(fs.readFileSync(new URL("slow_level.txt", FIXTURES), "utf8"));
      const own = await serveFolder(WEB);
      const page = await browser.newPage();
      await page.setBypassServiceWorker(true);
      const errors = [];
      page.on("pageerror", (e) => errors.push(String(e)));
      await page.goto(`${own.url}editor.html${linkFragment(slow, EMPTY)}`);
      await page.waitForFunction(() => window.editor);
      await page.evaluate(() => window.editor.ready);
      await page.click("#solve");
      await page.waitForFunction(() => /^the game: frame \d+/.test(document.getElementById("progress").textContent),
                                 { timeout: 20000, polling: 50 });
      await own.stop();
      await end(page);
      await page.waitForFunction(() => !window.editor.state.solve, { timeout: 10000 });
      await page.click("#solve");
      await page.waitForFunction(() => /cannot start/.test(document.getElementById("verdict").textContent),
                                 { timeout: 10000, polling: 50 }).catch(() => {});
      assert.match(await textOf(page, "verdict"), /^the search cannot start: the solver could not be loaded/);
      assert.equal(await textOf(page, "progress"), "");
      assert.equal(await page.$eval("#solve", (b) => b.disabled), false);
      assert.equal(await page.$eval("#cancel", (b) => b.disabled), true);
      assert.deepEqual(errors, []);
      await page.close();
    });
  }
});

// --- files and links ---

describe("files", () => {
  const BAD = [
    ["a level file too short for its counts", "short", Buffer.from([2, 0, 1]), ["dump", "short"]],
    ["a level text with a fault", "bad.txt", "coin 320 100\ncoin 1\n", ["pack", "bad.txt", "out"]],
    ["a level text with an unknown word", "2.txt", "# two\nstar 1 2\n", ["pack", "2.txt", "out"]],
    ["a text larger than 1 MiB", "big.txt", `coin 320 100\n#${"x".repeat(1 << 20)}\n`, ["pack", "big.txt", "out"]],
  ];
  test("opening a bad level file or text shows the command line's error and keeps the level", async () => {
    const kept = pack("coin 320 100\nobstacle 500 320\n");
    const page = await openEditor(kept, kept);
    for (const [name, file, bytes, args] of BAD) {
      const dir = fs.mkdtempSync(path.join(root, "bad-"));
      fs.writeFileSync(path.join(dir, file), bytes);
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#open")]);
      await chooser.accept([path.join(dir, file)]);
      await page.waitForFunction(() => document.getElementById("message").textContent !== "");
      const want = cli(args, { [file]: bytes });
      assert.notEqual(want.status, 0);
      assert.equal(await textOf(page, "message"), want.stderr, name);
      assert.deepEqual(await bytesOf(page, 1), kept, name);
      assert.deepEqual(await bytesOf(page, 2), kept, name);
      await page.evaluate(() => (document.getElementById("message").textContent = ""));
    }
    await page.close();
  });

  // A level file opens whatever follows its last entry, as dump, check, solve and render
  // open it, with the bytes after it warned of: a trailing byte, or a level file followed by
  // zeros past the 1 MiB a level text may hold.
  const OPENED = [
    ["a trailing byte", Buffer.concat([pack("coin 100 320\n"), Buffer.from([7])])],
    ["zeros past 1 MiB", Buffer.concat([pack("coin 100 320\nobstacle 9 9\n"), Buffer.alloc((1 << 20) + 10)])],
  ];
  for (const [name, bytes] of OPENED) {
    test(`a level file with ${name} opens as dump opens it`, async () => {
      const page = await openEditor();
      await openFiles(page, [["1", bytes]]);
      const dump = cli(["dump", "1"], { 1: bytes });
      assert.equal(dump.status, 0);
      assert.equal(await textOf(page, "message"), dump.stderr);
      assert.equal(String(await saved(page, "1.txt")), dump.stdout);
      await page.close();
    });
  }

  test("dropped files go to the level they are named for; a trailing byte is warned of as dump does", async () => {
    const page = await openEditor();
    const one = Buffer.concat([pack("coin 100 320\n"), Buffer.from([7])]);
    const two = "coin 320 540\nobstacle 320 560\n";
    await page.evaluate(async (files) => {
      const transfer = new DataTransfer();
      for (const [name, bytes] of files) transfer.items.add(new File([new Uint8Array(bytes)], name));
      document.getElementById("stage").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true }));
    }, [["1", [...one]], ["2.txt", [...Buffer.from(two)]]]);
    await page.waitForFunction(() => window.editor.state.levels[2].length === 2);
    assert.deepEqual(await bytesOf(page, 1), one.subarray(0, one.length - 1));
    assert.deepEqual(await bytesOf(page, 2), pack(two));
    assert.equal(await textOf(page, "message"), cli(["dump", "1"], { 1: one }).stderr);
    await page.close();
  });
});

describe("links", () => {
  test("a share link carries both levels and opens in the editor as they were", async () => {
    const page = await openEditor(shipped(1), EMPTY);
    await page.click('input[name="level"][value="2"]');
    await click(page, 320, 100);
    await click(page, 100, 320, { shift: true });
    const link = await page.$eval("#link", (e) => e.value);
    const url = new URL(link);
    assert.equal(url.pathname, "/index.html");
    const fields = new URLSearchParams(url.hash.slice(1));
    assert.match(url.hash, /^#1=[A-Za-z0-9_-]+&2=[A-Za-z0-9_-]+$/);
    assert.deepEqual(Buffer.from(fields.get("1"), "base64url"), shipped(1));
    assert.deepEqual(Buffer.from(fields.get("2"), "base64url"), pack("coin 320 100\nobstacle 100 320\n"));
    // Play opens the game's page on that link.
    const [target] = await Promise.all([browser.waitForTarget((t) => t.url().includes("/index.html#")),
                                        page.click("#play")]);
    assert.equal(target.url(), link);
    await (await target.page())?.close();
    const again = await browser.newPage();
    await again.goto(`${base}/editor.html${url.hash}`);
    await again.waitForFunction(() => window.editor);
    await again.evaluate(() => window.editor.ready);
    assert.deepEqual(await bytesOf(again, 1), shipped(1));
    assert.deepEqual(await bytesOf(again, 2), pack("coin 320 100\nobstacle 100 320\n"));
    await again.close();
    await page.close();
  });

  // The game's page plays the levels such a link carries, not the level files beside it.
  test("the game's page plays the levels of the editor's link", async () => {
    const one = pack("coin 200 200\nobstacle 450 450\n");
    const page = await openEditor(one, pack("coin 500 500\n"));
    const game = await browser.newPage();
    await game.bringToFront();
    await game.goto(await page.$eval("#link", (e) => e.value));
    // The first frame shows the link's coin and obstacle, not those of the level files beside
    // the page (the shipped level 1 has a coin at (320, 150)).
    await game.waitForFunction(() => {
      const d = document.getElementById("game").getContext("2d").getImageData(0, 0, 640, 640).data;
      const rgb = (x, y) => [...d.subarray((y * 640 + x) * 4, (y * 640 + x) * 4 + 3)].join();
      return rgb(200, 200) === "255,255,0" && rgb(450, 450) === "255,0,0" && rgb(320, 150) !== "255,255,0";
    }, { timeout: 10000, polling: 100 });
    await game.close();
    await page.close();
  });

  // A link the game's page refuses is refused here too, in the game's words, so that a level
  // maker never shares a link that opens in the editor and not in the game.
  const refused = [
    ["padding", `#1=${b64([0, 0])}==&2=${b64(EMPTY)}`, 'Cannot open level file "1": not base64url in the link'],
    ["bits past the last byte", `#1=${b64(EMPTY)}&2=AAB`, 'Cannot open level file "2": not base64url in the link'],
    ["a level given twice", `#1=${b64(EMPTY)}&2=${b64(EMPTY)}&1=${b64(EMPTY)}`, 'Cannot open level file "1": given twice in the link'],
    ["only one level", `#2=${b64(EMPTY)}`, 'Cannot open level file "1": missing from the link'],
  ];
  for (const [name, fragment, said] of refused) {
    test(`a link the game refuses, ${name}, is refused with its words`, async () => {
      const page = await browser.newPage();
      await page.goto(`${base}/editor.html${fragment}`);
      await page.waitForFunction(() => window.editor);
      await page.evaluate(() => window.editor.ready);
      assert.equal((await textOf(page, "message")).trim(), said);
      await page.close();
    });
  }

  // A link carries level files, and both pages read its levels as level files only: a level
  // text in a link is not packed here (the game's page could not play it), it is reported as
  // dump reports it, and the level stays as it was.
  const NOT_FILES = [
    ["too short for its counts", Buffer.from([3, 0, 1, 2])],
    ["a level text", Buffer.from("coin 320 100\n")],
  ];
  for (const [name, bytes] of NOT_FILES) {
    test(`a link with a level that is not a level file (${name}) says so as dump does`, async () => {
      const page = await browser.newPage();
      await page.goto(`${base}/editor.html#1=${b64(bytes)}&2=${b64(EMPTY)}`);
      await page.waitForFunction(() => window.editor);
      await page.evaluate(() => window.editor.ready);
      const dump = cli(["dump", "1"], { 1: bytes });
      assert.notEqual(dump.status, 0);
      assert.equal(await textOf(page, "message"), dump.stderr);
      assert.deepEqual(await bytesOf(page, 1), EMPTY);
      await page.close();
    });
  }

  // A new link in the address while levels are being edited is one edit of both levels: undo
  // takes it back, and the verdict, the track and Watch of the levels it replaced go.
  test("a new link is one edit: undone in one step, and the old search's verdict and track go", async () => {
    const one = pack("coin 320 200\n"), two = pack("coin 500 320\nobstacle 320 100\n");
    const page = await openEditor(one, two);
    await solveInPage(page);
    assert.match(await textOf(page, "verdict"), /^1: won in frame/);
    assert.equal(await page.$eval("#watch", (b) => b.disabled), false);
    await click(page, 100, 500); // an edit of level 1 before the link
    await keys(page, "Control+z", "Control+y");
    const edited = await bytesOf(page, 1);
    const newOne = pack("coin 200 320\nobstacle 450 450\n"), newTwo = pack("coin 320 540\n");
    await page.evaluate((hash) => new Promise((resolve) => {
      addEventListener("hashchange", () => setTimeout(resolve, 100), { once: true });
      location.hash = hash;
    }), linkFragment(newOne, newTwo));
    await page.waitForFunction(() => window.editor.state.levels[2].length === 1 &&
                                     window.editor.state.levels[2][0].y === 540);
    assert.deepEqual(await bytesOf(page, 1), newOne);
    assert.deepEqual(await bytesOf(page, 2), newTwo);
    assert.equal(await textOf(page, "verdict"), "");
    assert.equal(await page.$eval("#watch", (b) => b.disabled), true);
    const drawn = cli(["render", "1", "level.png"], { 1: newOne });
    assert.equal(await differingPixels(page, fs.readFileSync(path.join(drawn.dir, "level.png"))), 0,
                 "the new level 1 is drawn, with no track");
    await keys(page, "Control+z"); // the link, in one step
    assert.deepEqual(await bytesOf(page, 1), edited);
    assert.deepEqual(await bytesOf(page, 2), two);
    assert.equal(await page.$eval("#watch", (b) => b.disabled), true, "Watch of a search on other levels");
    await keys(page, "Control+z"); // the edit before it
    assert.deepEqual(await bytesOf(page, 1), one);
    await keys(page, "Control+y", "Control+y");
    assert.deepEqual(await bytesOf(page, 1), newOne);
    assert.deepEqual(await bytesOf(page, 2), newTwo);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

// A level file beside the page that never ends (or is huge): the editor reads no more of it
// than a level can hold, as the game does, and says there was more, as dump says it of a pipe.
test("a level file beside the editor that never ends", async () => {
  const first = pack("coin 320 100\nobstacle 500 320\n");
  const endless = await serveFolder(WEB, 0, new Map([["/1", first]]));
  const page = await browser.newPage();
  await page.goto(`${endless.url}editor.html`);
  await page.waitForFunction(() => window.editor);
  await page.evaluate(() => window.editor.ready);
  assert.deepEqual(await bytesOf(page, 1), first);
  // It reads a byte past the largest level file, to know that there is more.
  const largest = 2 + 4 * (255 + 255);
  assert.equal(await textOf(page, "message"),
               `warning: 1 has more than ${largest + 1 - first.length} bytes after its last entry; the game ignores them\n`);
  await page.close();
  await endless.stop();
});

describe("beside the game", () => {
  test("once the game's page has installed its service worker, the editor is still the editor", async () => {
    const page = await browser.newPage();
    await page.goto(`${base}/index.html`);
    await page.waitForFunction(() => window.orbit);
    await page.evaluate(() => window.orbit.ready);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.goto(`${base}/editor.html${linkFragment(shipped(1), EMPTY)}`);
    await page.waitForFunction(() => window.editor, { timeout: 10000 });
    await page.evaluate(() => window.editor.ready);
    assert.deepEqual(await bytesOf(page, 1), shipped(1));
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
    await page.close();
  });

  // A full level file (255 coins, 255 obstacles) and 1000 bytes more beside the page: the
  // game's worker keeps a byte past the level for the editor to tell there was more, so the
  // editor warns of the bytes after it with the worker as without.
  test("the bytes after a full level file are warned of through the game's service worker", async () => {
    const dir = fs.mkdtempSync(path.join(root, "full-"));
    for (const file of fs.readdirSync(WEB)) fs.copyFileSync(path.join(WEB, file), path.join(dir, file));
    const full = Buffer.concat([Buffer.from([255, 255]), Buffer.alloc(4 * 510), Buffer.alloc(1000, 7)]);
    fs.writeFileSync(path.join(dir, "1"), full);
    const site = await serveFolder(dir);
    const page = await browser.newPage();
    const editorSays = async () => {
      await page.goto(`${site.url}editor.html`);
      await page.waitForFunction(() => window.editor, { timeout: 10000 });
      await page.evaluate(() => window.editor.ready);
      return textOf(page, "message");
    };
    const without = await editorSays();
    assert.match(without, /^warning: 1 has more than \d+ bytes after its last entry/);
    await page.goto(`${site.url}index.html`);
    await page.waitForFunction(() => window.orbit);
    await page.evaluate(() => navigator.serviceWorker.ready);
    const through = await editorSays();
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
    assert.equal(through, without);
    await page.close();
    await site.stop();
  });
});

if (FIGURES) {
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const BENCH_40 = spawnSync("python3", ["-c", "import solver_bench as b; print(b.level_text(40, 1), end='')"],
                             { cwd: new URL("../../bench/", import.meta.url), encoding: "utf8" }).stdout;
  const seconds = (text) => [...text.matchAll(/states, (\d+\.\d\d) s\)/g)].map((m) => Number(m[1]));

  test("figures: the editor's download, and solve in the page against orbit-level", async (t) => {
    // Every file the page and its worker load, as the server sent them, and compressed.
    const page = await browser.newPage();
    const files = new Map();
    page.on("response", async (r) => {
      const name = new URL(r.url()).pathname.slice(1);
      if (r.ok()) files.set(name, (await r.buffer()).length);
    });
    await page.goto(`${base}/editor.html`);
    await page.waitForFunction(() => window.editor);
    await page.evaluate(() => window.editor.ready);
    await solveInPage(page);
    let raw = 0, gz = 0;
    for (const [name, size] of [...files].sort()) {
      const bytes = fs.readFileSync(path.join(WEB, name));
      assert.equal(bytes.length, size);
      const packed = zlib.gzipSync(bytes, { level: 9 }).length;
      raw += size;
      gz += packed;
      t.diagnostic(`${name}: ${size} bytes, ${packed} gzipped`);
    }
    t.diagnostic(`the editor's download: ${raw} bytes, ${gz} gzipped, in ${files.size} files`);
    // Each level's search, as the verdicts time it: the median of five, in the page and native.
    const levels = [["the shipped levels", shipped(1), shipped(2)],
                    ["40 coins (bench/solver_bench.py size 40, seed 1)", pack(BENCH_40), EMPTY]];
    for (const [name, one, two] of levels) {
      const inPage = [], native = [];
      await openFiles(page, [["1", one], ["2", two]]);
      for (let i = 0; i < 5; ++i) {
        await solveInPage(page);
        inPage.push(seconds(await textOf(page, "verdict")));
        native.push(seconds(cli(["solve", "1", "2"], { 1: one, 2: two }).stdout));
      }
      const each = (runs) => runs[0].map((_, level) => median(runs.map((r) => r[level])).toFixed(2)).join(" s, ");
      t.diagnostic(`${name}: the page ${each(inPage)} s; orbit-level ${each(native)} s`);
    }
    await page.close();
  });
}

if (SHOT) {
  test("a picture of the editor, with level 1 solved and its track", async () => {
    const page = await openEditor(shipped(1), shipped(2));
    await page.setViewport({ width: 1180, height: 680 });
    await solveInPage(page);
    await click(page, 420, 320);
    await page.mouse.move(...(await at(page, 470, 250)));
    await page.screenshot({ path: SHOT });
    await page.close();
  });
}
