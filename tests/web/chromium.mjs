// Headless Chromium as the browser tests start it: the system's Chromium, with nothing in
// the background that could take the machine's time or slow a page behind another.
import puppeteer from "puppeteer-core";

// Every browser launched and not yet closed: one left open by a failing test (its process and
// its connection) would keep node, and the whole run, from ever ending. The suites' `after`
// closes them all (closeBrowsers).
const launched = new Set();

export async function closeBrowsers() {
  await Promise.all([...launched].map((b) => b.close().catch(() => b.process()?.kill("SIGKILL"))));
}

export async function launchChromium() {
  const browser = await launchHeadless();
  launched.add(browser);
  browser.once("disconnected", () => launched.delete(browser));
  return browser;
}

function launchHeadless() {
  return puppeteer.launch({
    executablePath: "/usr/bin/chromium",
    headless: true,
    protocolTimeout: 120000,
    args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--disable-quic",
           "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
           // Headless Chromium otherwise makes its own address bar's drop-down (a page of its
           // own, about 1.5 s of processor time) for every new browser context, while the
           // page under test loads: a player's browser has its window up already. The
           // drop-down comes in several kinds, each switched on by a feature of its own;
           // Chromium 156 makes the "AI mode" one, taking one of the two cores for the first
           // 250 ms of every page's load.
           "--disable-features=PreloadTopChromeWebUI,WebUIOmniboxPopup,WebUIOmniboxAimPopup"],
  });
}
