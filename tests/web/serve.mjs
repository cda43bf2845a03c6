// Static files for the browser tests, served on 127.0.0.1 as any web server hosts the pages.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";

export const MIME = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm",
                      ".webmanifest": "application/manifest+json", ".png": "image/png" };

// A folder's files ("/" is its index.html; anything else, or outside it, is 404), on a port of
// its own (0: any free one), to be stopped and started again on the same port.
export async function serveFolder(dir, port = 0) {
  const server = http.createServer((req, res) => {
    let file = path.join(dir, decodeURIComponent(new URL(req.url, "http://x").pathname));
    if (file === dir + path.sep) file = path.join(dir, "index.html");
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      return res.end();
    }
    res.writeHead(200, { "Content-Type": MIME[path.extname(file)] ?? "application/octet-stream" });
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(port, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    port: server.address().port,
    stop: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(resolve);
    }),
  };
}
