// Static files for the browser tests, served on 127.0.0.1 as any web server hosts the pages.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

export const MIME = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                      ".webmanifest": "application/manifest+json", ".png": "image/png" };

// Every server started and not yet stopped: a test that fails before it stops its own server
// leaves it listening, and a listening server (or an endless file's timer) keeps node, and so
// the whole run, from ever ending. The suites' `after` stops them all (stopServers).
const running = new Set();

export async function stopServers() {
  await Promise.all([...running].map((s) => s.stop()));
}

// A folder's files (a folder's path is its index.html; anything else, or outside it, is 404),
// on a port of its own (0: any free one), to be stopped and started again on the same port.
// `endless`: paths answered with the bytes given and then zeros for as long as anyone reads, as
// a server that never ends a file.
export async function serveFolder(dir, port = 0, endless = new Map()) {
  const server = http.createServer((req, res) => {
    const where = decodeURIComponent(new URL(req.url, "http://x").pathname);
    if (endless.has(where)) {
      res.writeHead(200, { "Content-Type": "application/octet-stream" });
      res.write(endless.get(where));
      const more = setInterval(() => res.write(Buffer.alloc(4096)), 5);
      res.on("close", () => clearInterval(more));
      return;
    }
    let file = path.join(dir, where);
    if ((file + path.sep).startsWith(dir + path.sep) && fs.existsSync(file) && fs.statSync(file).isDirectory())
      file = path.join(file, "index.html");
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { "Content-Type": MIME[path.extname(file)] ?? "application/octet-stream" });
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  const served = {
    url: `http://127.0.0.1:${server.address().port}/`,
    port: server.address().port,
    stop: () => new Promise((resolve) => {
      running.delete(served);
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
  running.add(served);
  return served;
}
