// What the URL parser needs of a browser as it loads, installed before it:
// UTF-8 and base64, and SharedArrayBuffer, whose prototype its type checks
// read (the bare engine has none, and no value of that kind reaches them).
import { atob, btoa, TextDecoder, TextEncoder } from "../../script/platform/text";

const global = globalThis as Record<string, unknown>;
Object.assign(global, { atob, btoa, TextEncoder, TextDecoder });
if (typeof global.SharedArrayBuffer === "undefined") {
  global.SharedArrayBuffer = class {
    get byteLength(): number {
      return 0;
    }
    get growable(): boolean {
      return false;
    }
  };
}
