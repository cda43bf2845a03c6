  // A shared link: a page's address with "#1=<level file 1>&2=<level file 2>", each the file's
  // bytes in unpadded base64url (RFC 4648, section 5); other names are passed over. The game's
  // page plays such a link and the level editor makes and opens it, with this one reading.
  // (Pasted into orbit.js and editor.js when they are built; see platform/web/CMakeLists.txt.)

  // The fragment, "#" included, that carries the two level files' bytes.
  function linkFragment(one, two) {
    return `#1=${toBase64url(one)}&2=${toBase64url(two)}`;
  }

  // The bytes of both levels of an address's fragment, or the first level it cannot give and
  // why; null when the fragment names neither level (no link at all).
  function linkedLevels(hash) {
    const texts = new Map();
    for (const part of hash.replace(/^#/, "").split("&")) {
      const at = part.indexOf("=");
      const name = at < 0 ? part : part.slice(0, at);
      if (name !== "1" && name !== "2") continue;
      if (texts.has(name)) return { level: Number(name), reason: "given twice in the link" };
      texts.set(name, at < 0 ? null : part.slice(at + 1));
    }
    if (texts.size === 0) return null;
    const levels = [];
    for (const level of [1, 2]) {
      if (!texts.has(String(level))) return { level, reason: "missing from the link" };
      const bytes = fromBase64url(texts.get(String(level)));
      if (!bytes) return { level, reason: "not base64url in the link" };
      levels.push(bytes);
    }
    return levels;
  }

  function toBase64url(bytes) {
    let binary = "";
    for (const b of bytes) binary += String.fromCharCode(b);
    return btoa(binary).replaceAll("+", "-").replaceAll("/", "_").replace(/=+$/, "");
  }

  // Unpadded base64url's bytes, or null for anything else (padding, other characters, a
  // length no bytes have, bits past the last byte), so that a link has one spelling.
  function fromBase64url(text) {
    if (text === null || !/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
    const bytes = Uint8Array.from(atob(text.replaceAll("-", "+").replaceAll("_", "/")),
                                  (c) => c.charCodeAt(0));
    return toBase64url(bytes) === text ? bytes : null;
  }
