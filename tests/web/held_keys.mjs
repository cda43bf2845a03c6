// Real key events that make A and S held as a plan's step says ("A", "S" or "-"), given the
// set of those held now (kept up to date): the browser suites play plans with them.
export async function holdAsPlanned(page, key, held) {
  for (const k of ["a", "s"]) {
    const want = key === k.toUpperCase();
    if (want && !held.has(k)) await page.keyboard.down(k);
    if (!want && held.has(k)) await page.keyboard.up(k);
    if (want) held.add(k);
    else held.delete(k);
  }
}
