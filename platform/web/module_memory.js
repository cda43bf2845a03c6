  // Text or bytes handed to a module (the game's or the editor's): put in the module's memory
  // for the call, then freed. (Pasted into the pages' scripts when they are built.)
  function withText(m, text, call) {
    const size = m.lengthBytesUTF8(text) + 1;
    const at = m._malloc(size);
    m.stringToUTF8(text, at, size);
    try {
      return call(at);
    } finally {
      m._free(at);
    }
  }
  function withBytes(m, bytes, call) {
    const at = m._malloc(Math.max(1, bytes.length));
    m.HEAPU8.set(bytes, at);
    try {
      return call(at);
    } finally {
      m._free(at);
    }
  }
