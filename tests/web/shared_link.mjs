// A shared link as both browser suites expect the pages to make and read it, written here
// apart from the pages' own code: "#1=<level file 1>&2=<level file 2>", each file's bytes in
// unpadded base64url.
export const b64 = (bytes) => Buffer.from(bytes).toString("base64url");
export const linkFragment = (one, two) => `#1=${b64(one)}&2=${b64(two)}`;
