// Keeps the page for play without a network. The page, its module and icons come from the
// cache this build filled when it was installed; the level files are asked from the network
// first, so that a level maker's new "1" and "2" are played when the server is there, and
// the last ones fetched are played when it is not.
//
// A build is kept whole or not at all: scripts/service-worker.mjs writes this build's files
// and their SHA-256 into this script, so a new build is a new worker, and the worker keeps a
// cache only when every file the server gave matches; a site caught half updated (a new page
// beside old scripts) is not kept, and the last whole build goes on serving until the next
// visit tries again. Caches are named after the worker's scope, so that copies of the game in
// other folders of the same site keep theirs: a new build drops only its own copy's old ones.
"use strict";

const FILES = @FILES@; // the page, index.html, is also the folder's page
const LARGEST_LEVEL_FILE = @LARGEST_LEVEL_FILE@; // what the game reads of a level file, at most
const LEVELS = ["1", "2"];
const COPY = `orbit ${self.registration.scope} `; // this copy's caches, one for each build
const CACHE = COPY + "@BUILD@";

const here = (file) => new URL(file, self.registration.scope).href;

@ORBIT_FIRST_BYTES@

// An answer as it is kept: a redirected one (a host that sends index.html on to the folder,
// or the folder to index.html) as a plain answer of its own, for a worker may not answer a
// page's navigation with an answer that was redirected.
async function plain(response) {
  if (!response.redirected) return response;
  const { status, statusText, headers } = response;
  return new Response(await response.arrayBuffer(), { status, statusText, headers });
}

const hex = (buffer) => [...new Uint8Array(buffer)].map((b) => b.toString(16).padStart(2, "0")).join("");

// A level file from the network, cut to what the game reads of it and one byte more (so that
// the level editor can tell there was more): a server that sends without end is not waited
// for. The cut file is kept for play without a network; a server's refusal is passed on.
async function fetchLevel(cache, request) {
  const response = await fetch(request);
  if (!response.ok) return response;
  const bytes = await firstBytes(response, LARGEST_LEVEL_FILE + 1);
  const type = response.headers.get("Content-Type") ?? "application/octet-stream";
  const answer = () => new Response(bytes, { headers: { "Content-Type": type } });
  await cache.put(request.url, answer());
  return answer();
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    // This build's files as the server has them now (the browser's own copies only when the
    // server says they are current), each checked against this build's before any is kept.
    const answers = await Promise.all(Object.entries(FILES).map(async ([file, sha256]) => {
      const response = await fetch(new Request(file, { cache: "no-cache" }));
      if (!response.ok) throw new Error(`${file}: HTTP ${response.status}`);
      const digest = hex(await crypto.subtle.digest("SHA-256", await response.clone().arrayBuffer()));
      if (digest !== sha256) throw new Error(`${file} on the server is not this build's`);
      return [file, await plain(response)];
    }));
    const cache = await caches.open(CACHE);
    try {
      for (const [file, response] of answers) await cache.put(here(file), response);
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
    // A level file the server lacks is not kept, and does not stop the page being kept.
    await Promise.all(LEVELS.map((file) =>
      fetchLevel(cache, new Request(here(file), { cache: "no-store" })).catch(() => {})));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(COPY) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// How long a level file is waited for from the network before the kept one is played: a
// network that takes requests and never answers (a train's) would otherwise hold the game.
const NETWORK_WAIT_MS = 2500;

// A level file from the network, kept for later; the kept one when the network fails, or is
// still silent after NETWORK_WAIT_MS (its answer, should it come, is kept for the next game).
async function levelFile(event) {
  const cache = await caches.open(CACHE);
  const fresh = fetchLevel(cache, event.request);
  event.waitUntil(fresh.catch(() => {}));
  let timer;
  const late = new Promise((resolve) => (timer = setTimeout(() => resolve(null), NETWORK_WAIT_MS)));
  try {
    const answer = await Promise.race([fresh, late]);
    if (answer) return answer;
  } catch (error) {
    const kept = await cache.match(event.request.url);
    if (kept) return kept;
    throw error;
  } finally {
    clearTimeout(timer);
  }
  return (await cache.match(event.request.url)) ?? fresh;
}

// The rest of the page from the cache (the game's page itself, index.html, whether asked for
// by its name or as the folder, whatever its query), or from the network when this build did
// not keep it: other pages beside the game's (the level editor) are never answered with the
// game's.
async function pageFile(request) {
  const cache = await caches.open(CACHE);
  const url = new URL(request.url);
  const game = request.mode === "navigate" &&
               [here("./"), here("index.html")].includes(url.origin + url.pathname);
  return (await cache.match(game ? here("index.html") : request, { ignoreSearch: game })) ??
         fetch(request);
}

self.addEventListener("fetch", (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== "GET" || !url.href.startsWith(self.registration.scope)) return;
  const file = url.origin + url.pathname;
  if (LEVELS.some((level) => here(level) === file)) event.respondWith(levelFile(event));
  else event.respondWith(pageFile(event.request));
});
