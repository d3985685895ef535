// What the importer and the send flow use from a browser that the bare
// engine lacks: the URL parser of the URL Standard, and random ids.
import "./platform/engineGlobals";
import { URL, URLSearchParams } from "whatwg-url";
import { cryptoOf } from "../script/platform/globals";

export function installRunnerGlobals(randomHex: (count: number) => string): void {
  Object.assign(globalThis, { URL, URLSearchParams, crypto: cryptoOf(randomHex) });
}
