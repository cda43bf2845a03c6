// Keeps the page for play without a network. The page, its module and icons come from the
// cache this build filled when it was installed; the level files are asked from the network
// first, so that a level maker's new "1" and "2" are played when the server is there, and
// the last ones fetched are played when it is not. A new build (scripts/web.sh names the
// cache after the files it keeps) fills a cache of its own and drops the old one.
"use strict";

const CACHE = "orbit-@BUILD@";
const PAGE = ["./", "orbit.js", "orbit-web.js", "orbit-web.wasm", "orbit.webmanifest",
              "icon-32.png", "icon-180.png", "icon-192.png", "icon-512.png"];
const LEVELS = ["1", "2"];

const here = (file) => new URL(file, self.registration.scope).href;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // This build's files as the server has them now: the browser's own copies are used only
    // when the server says they are current.
    await cache.addAll(PAGE.map((file) => new Request(file, { cache: "no-cache" })));
    // A level file the server lacks is not kept, and does not stop the page being kept.
    await Promise.all(LEVELS.map((file) =>
      cache.add(new Request(file, { cache: "no-store" })).catch(() => {})));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name !== CACHE && name.startsWith("orbit-")) await caches.delete(name);
    await self.clients.claim();
  })());
});

// A level file from the network, kept for later; the kept one when the network fails.
async function levelFile(request) {
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(request);
    if (response.ok) await cache.put(request.url, response.clone());
    return response;
  } catch (error) {
    const kept = await cache.match(request.url);
    if (kept) return kept;
    throw error;
  }
}

// The rest of the page from the cache (the game's page itself whatever its query),
// or from the network when this build did not keep it: other pages beside the game's (the
// level editor) are never answered with the game's.
async function pageFile(request) {
  const cache = await caches.open(CACHE);
  const url = new URL(request.url);
  const game = request.mode === "navigate" &&
               [here("./"), here("index.html")].includes(url.origin + url.pathname);
  return (await cache.match(game ? here("./") : request, { ignoreSearch: game })) ??
         fetch(request);
}

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || !url.href.startsWith(self.registration.scope)) return;
  const file = url.origin + url.pathname;
  if (LEVELS.some((level) => here(level) === file)) event.respondWith(levelFile(event.request));
  else event.respondWith(pageFile(event.request));
});
