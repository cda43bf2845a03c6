// orbit-level as the browser suites run it, to hold the pages to its bytes and words: each run
// in a fresh folder under `root` holding the files given (name -> bytes or text).
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

export function commandLine(orbitLevel, root) {
  const cli = (args, files = {}) => {
    const dir = fs.mkdtempSync(path.join(root(), "cli-"));
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
    const run = spawnSync(orbitLevel, args, { cwd: dir, encoding: "utf8" });
    return { ...run, dir, read: (name) => fs.readFileSync(path.join(dir, name)) };
  };
  // A level text's file, as `orbit-level pack` writes it.
  const pack = (text) => {
    const run = cli(["pack", "level.txt", "level"], { "level.txt": text });
    assert.equal(run.status, 0, run.stderr);
    return run.read("level");
  };
  return { cli, pack };
}
