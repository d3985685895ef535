// Uploads from disk: a 1 GB file sent as the whole body by the core (Send
// through zembra-devserver's bridge, the path crossing, never the bytes)
// against `curl --data-binary @file` (which reads the file into memory first,
// and refuses one of 1 GiB or more, so the file is 10^9 bytes) and `curl -T`
// (which streams it), all to one loopback server that counts and drops what it
// reads. Wall time of each, and the dev server's peak RSS (VmHWM) over its own
// runs. Medians of 3.
import { execFile } from "node:child_process";
import { closeSync, mkdtempSync, openSync, rmSync, writeSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { promisify } from "node:util";
import { join } from "node:path";
import { startDevServer } from "../../web/tests/e2e/harness.mjs";
import { median, peakResidentMiB } from "./measure.mjs";

const RUNS = 3;
// The sink runs in this process: curl must run beside it, not block it.
const curl = (file, args) => promisify(execFile)(file, args);
const SIZE = 1_000_000_000;

async function sink() {
  let received = 0;
  const server = createServer((request, response) => {
    request.on("data", (chunk) => {
      received += chunk.length;
    });
    request.on("end", () => response.end("ok"));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/up`,
    take: () => {
      const seen = received;
      received = 0;
      return seen;
    },
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}


const folder = mkdtempSync(join(tmpdir(), "zembra-upload-bench-"));
const file = join(folder, "upload.bin");
// Real bytes, not a hole: a sparse file would be read from no disk at all.
const fd = openSync(file, "w");
const block = Buffer.alloc(8 * 1024 * 1024);
for (let i = 0; i < block.length; i += 1) block[i] = (i * 131) & 0xff;
for (let written = 0; written < SIZE; written += block.length)
  writeSync(fd, block, 0, Math.min(block.length, SIZE - written));
closeSync(fd);

const server = await sink();
const core = await startDevServer();
try {
  const call = async (request) => {
    const reply = await fetch(`${core.url}__bridge/call`, {
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        "X-Zembra-Token": core.token,
      },
      body: JSON.stringify({
        id: `u${Math.random()}`,
        method: "main.App.Send",
        args: [request],
      }),
    });
    const answer = await reply.json();
    if (answer.error) throw new Error(answer.error.message);
  };
  const request = {
    method: "POST",
    url: server.url,
    headers: [],
    body: null,
    file,
    hasSecrets: false,
  };
  const coreTimes = [];
  const curlTimes = [];
  const streamedTimes = [];
  for (let run = 0; run < RUNS; run += 1) {
    let start = performance.now();
    await call(request);
    coreTimes.push(performance.now() - start);
    if (server.take() !== SIZE) throw new Error("the core's upload did not arrive whole");
    start = performance.now();
    await curl("curl", ["-s", "-o", "/dev/null", "-H", "Expect:", "--data-binary", `@${file}`, server.url]);
    curlTimes.push(performance.now() - start);
    if (server.take() !== SIZE) throw new Error("curl's upload did not arrive whole");
    start = performance.now();
    await curl("curl", ["-s", "-o", "/dev/null", "-H", "Expect:", "-X", "POST", "-T", file, server.url]);
    streamedTimes.push(performance.now() - start);
    if (server.take() !== SIZE) throw new Error("curl's streamed upload did not arrive whole");
  }
  const pid = core.pid;
  const ours = median(coreTimes);
  const theirs = median(curlTimes);
  const streamed = median(streamedTimes);
  console.log(
    `upload 1 GB from disk: core ${ours.toFixed(0)} ms; curl --data-binary ${theirs.toFixed(0)} ms (ratio ${(ours / theirs).toFixed(2)}); curl -T ${streamed.toFixed(0)} ms (ratio ${(ours / streamed).toFixed(2)})`,
  );
  console.log(`dev server peak RSS over its uploads: ${peakResidentMiB(pid).toFixed(0)} MiB`);
} finally {
  await core.stop();
  await server.close();
  rmSync(folder, { recursive: true, force: true });
}
