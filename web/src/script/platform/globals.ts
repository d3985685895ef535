// The globals every script finds, installed once before the baseline is taken:
// the web's small helpers the bare engine lacks, and the libraries older
// collections use without require (_, CryptoJS, tv4, cheerio, xml2Json).
import type { Libraries, LibraryName } from "../modules";
import { Event, EventTarget } from "./events";
import { atob, btoa, TextDecoder, TextEncoder } from "./text";

const MAX_RANDOM_BYTES = 65536;

export function cryptoOf(randomHex: (count: number) => string) {
  const getRandomValues = <T extends ArrayBufferView | null>(array: T): T => {
    if (!array || !ArrayBuffer.isView(array) || array instanceof Float32Array || array instanceof Float64Array) {
      throw new TypeError("getRandomValues needs an integer typed array.");
    }
    if (array.byteLength > MAX_RANDOM_BYTES) {
      throw new RangeError(`getRandomValues fills at most ${MAX_RANDOM_BYTES} bytes at a time.`);
    }
    const hex = randomHex(array.byteLength);
    const bytes = new Uint8Array(array.buffer, array.byteOffset, array.byteLength);
    for (let at = 0; at < bytes.length; at++) bytes[at] = Number.parseInt(hex.slice(at * 2, at * 2 + 2), 16);
    return array;
  };
  const randomUUID = (): string => {
    const bytes = getRandomValues(new Uint8Array(16));
    bytes[6] = ((bytes[6] ?? 0) & 0x0f) | 0x40;
    bytes[8] = ((bytes[8] ?? 0) & 0x3f) | 0x80;
    const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
    return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
  };
  return { getRandomValues, randomUUID };
}

interface XmlParser {
  parseString(text: string, done: (error: unknown, result: unknown) => void): void;
}

function xml2Json(libraries: Libraries) {
  return (text: unknown): unknown => {
    const xml2js = libraries.load("xml2js") as { Parser: new (options: object) => XmlParser };
    let out: unknown;
    let failure: unknown;
    new xml2js.Parser({ explicitArray: false, async: false }).parseString(String(text), (error, result) => {
      failure = error;
      out = result;
    });
    if (failure) throw failure;
    return out;
  };
}

export function installGlobals(libraries: Libraries, randomHex: (count: number) => string): () => string {
  const global = globalThis as Record<string, unknown>;
  const crypto = cryptoOf(randomHex);
  Object.assign(global, { atob, btoa, TextEncoder, TextDecoder, Event, EventTarget, crypto });
  const lazy: [string, LibraryName][] = [
    ["_", "lodash"],
    ["CryptoJS", "crypto-js"],
    ["tv4", "tv4"],
    ["cheerio", "cheerio"],
  ];
  for (const [name, library] of lazy) {
    Object.defineProperty(global, name, {
      configurable: true,
      enumerable: false,
      get: () => libraries.load(library),
      set: (value: unknown) => Object.defineProperty(global, name, { value, writable: true, configurable: true }),
    });
  }
  global.xml2Json = xml2Json(libraries);
  // Older collections test bodies with responseBody.has('text').
  Object.defineProperty(String.prototype, "has", {
    configurable: true,
    writable: true,
    enumerable: false,
    value(this: string, text: unknown) {
      return this.includes(String(text));
    },
  });
  return crypto.randomUUID;
}
