// Downloads to a file: a 1 GiB answer from a loopback server kept by the core
// in its cache folder (Send through zembra-devserver's bridge, with a tab) and
// then saved by it (SaveBody: the save panel is the dev server's --save-dir,
// the copy the core's own), against `curl -o file` of the same answer. Both
// end with the whole body in a file on the same disk. Wall time of each, and
// the dev server's peak RSS (VmHWM) over its runs. Medians of 3.
import { execFile } from "node:child_process";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { promisify } from "node:util";
import { join } from "node:path";
import { startDevServer } from "../../web/tests/e2e/harness.mjs";
import { median, peakResidentMiB } from "./measure.mjs";

const RUNS = 3;
const SIZE = 2 ** 30;
const curl = (args) => promisify(execFile)("curl", args);

// The answer: an 8 MiB block of bytes that are not text, written again and again.
const block = Buffer.alloc(8 * 1024 * 1024);
for (let i = 0; i < block.length; i += 1) block[i] = (i * 131 + (i >> 13)) & 0xff;

async function source() {
  const server = createServer((_, response) => {
    response.writeHead(200, { "Content-Type": "application/octet-stream", "Content-Length": String(SIZE) });
    let sent = 0;
    const more = () => {
      while (sent < SIZE) {
        sent += block.length;
        if (!response.write(block)) return void response.once("drain", more);
      }
      response.end();
    };
    more();
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/down`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}


const folder = mkdtempSync(join(tmpdir(), "zembra-download-bench-"));
const server = await source();
const core = await startDevServer({ args: ["--save-dir", folder] });
try {
  const call = async (method, args) => {
    const reply = await fetch(`${core.url}__bridge/call`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Zembra-Token": core.token },
      body: JSON.stringify({ id: `d${Math.random()}`, method: `main.App.${method}`, args }),
    });
    const answer = await reply.json();
    if (answer.error) throw new Error(answer.error.message);
    return answer.result;
  };
  const request = { method: "GET", url: server.url, headers: [], body: null, hasSecrets: false, tab: "bench" };
  const sendTimes = [];
  const coreTimes = [];
  const curlTimes = [];
  for (let run = 0; run < RUNS; run += 1) {
    let start = performance.now();
    const response = await call("Send", [request]);
    sendTimes.push(performance.now() - start);
    if (response.sizeBytes !== SIZE || !response.partial) throw new Error("the core did not keep the whole answer");
    if (!(await call("SaveBody", [response.bodyId, "core.bin"]))) throw new Error("nothing saved");
    coreTimes.push(performance.now() - start);
    if (statSync(join(folder, "core.bin")).size !== SIZE) throw new Error("the core's file is not whole");
    rmSync(join(folder, "core.bin"));

    start = performance.now();
    await curl(["-s", "-o", join(folder, "curl.bin"), server.url]);
    curlTimes.push(performance.now() - start);
    if (statSync(join(folder, "curl.bin")).size !== SIZE) throw new Error("curl's file is not whole");
    rmSync(join(folder, "curl.bin"));
  }
  const ours = median(coreTimes);
  const theirs = median(curlTimes);
  console.log(
    `download 1 GiB to a file: core ${ours.toFixed(0)} ms (Send into the cache folder ${median(sendTimes).toFixed(0)} ms, then SaveBody); curl -o ${theirs.toFixed(0)} ms; ratio ${(ours / theirs).toFixed(2)}`,
  );
  console.log(`dev server peak RSS over its downloads: ${peakResidentMiB(core.pid).toFixed(0)} MiB`);
} finally {
  await core.stop();
  await server.close();
  rmSync(folder, { recursive: true, force: true });
}
