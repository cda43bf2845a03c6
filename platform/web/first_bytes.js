  // The first `limit` bytes of a response's body (fewer when it ends sooner), read as they
  // come in; the rest is not waited for, so that a server sending without end is not either.
  // (Pasted into index.html, editor.js and service-worker.js when they are built.)
  async function firstBytes(response, limit) {
    const out = new Uint8Array(limit);
    if (!response.body) return out.subarray(0, 0);
    const reader = response.body.getReader();
    let length = 0;
    while (length < limit) {
      const { done, value } = await reader.read();
      if (done) return out.subarray(0, length);
      const take = Math.min(value.length, limit - length);
      out.set(value.subarray(0, take), length);
      length += take;
    }
    reader.cancel().catch(() => {});
    return out;
  }
