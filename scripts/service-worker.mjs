// Writes the page's service worker into a built page's folder: platform/web/service-worker.js
// with this build's files and their SHA-256 (so that the worker keeps a build whole or not at
// all, and any change to a file is a new worker), the most a level file holds, as the page's
// module says, and the shared reader of a level file's first bytes.
//   node scripts/service-worker.mjs build-web/web
import crypto from "node:crypto";
import fs from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

const dir = path.resolve(process.argv[2] ?? "");
if (!process.argv[2] || !fs.existsSync(path.join(dir, "orbit-web.js"))) {
  console.error("usage: node scripts/service-worker.mjs FOLDER (a built page: scripts/web.sh --build)");
  process.exit(2);
}
const source = (name) => fs.readFileSync(new URL(`../platform/web/${name}`, import.meta.url), "utf8");

// The files of the page the worker keeps. The page is asked for by its own name: a host may
// have no page for its folder (object storage answers 404 there), or send it elsewhere.
const PAGE = { "index.html": "index.html", "orbit.js": "orbit.js", "orbit-web.js": "orbit-web.js",
               "orbit-web.wasm": "orbit-web.wasm", "orbit.webmanifest": "orbit.webmanifest",
               "icon-32.png": "icon-32.png", "icon-180.png": "icon-180.png",
               "icon-192.png": "icon-192.png", "icon-512.png": "icon-512.png" };
// The level editor, where it was built beside the page: its page, its module and the worker
// that solves with it (which the game's page also asks for par).
for (const file of ["editor.html", "editor.js", "editor-worker.js", "editor-web.js", "editor-web.wasm"])
  if (fs.existsSync(path.join(dir, file))) PAGE[file] = file;
const sha256 = (bytes) => crypto.createHash("sha256").update(bytes).digest("hex");
const files = Object.fromEntries(Object.entries(PAGE).map(([url, file]) =>
  [url, sha256(fs.readFileSync(path.join(dir, file)))]));
const build = sha256(JSON.stringify(files)).slice(0, 16);

const module = await createRequire(import.meta.url)(path.join(dir, "orbit-web.js"))(
  { wasmBinary: fs.readFileSync(path.join(dir, "orbit-web.wasm")) });
const largest = module._orbit_largest_level_file();

const worker = source("service-worker.js")
  .replace("@FILES@", JSON.stringify(files, null, 2))
  .replace("@LARGEST_LEVEL_FILE@", String(largest))
  .replace("@BUILD@", build)
  .replace("@ORBIT_FIRST_BYTES@\n", source("first_bytes.js").replace(/^ {2}/gm, ""));
fs.writeFileSync(path.join(dir, "service-worker.js"), worker);
