// A loopback server of streamed answers for the streaming journeys and the
// SSE benchmark: event streams (one that waits for the test before its last
// event, one that never ends, bad ones) and a slow 100 MB chunked body. Each
// answer reports when its connection ended.
import { createServer } from "node:http";
import { listenOnLoopback } from "./harness.mjs";

const EVENT_HEAD = {
  "Content-Type": "text/event-stream",
  "Cache-Control": "no-store",
  // The browser's own EventSource reads the same streams from the page's origin.
  "Access-Control-Allow-Origin": "*",
};

/** Every line ending, a BOM, comments, multi-line data, ids kept and reset, retry, and unknown fields. */
export const MIXED_STREAM = Buffer.concat([
  Buffer.from([0xef, 0xbb, 0xbf]),
  Buffer.from(
    ": hello\n" +
      "retry: 2500\n" +
      "id: a1\nevent: greet\ndata: first\n\n" +
      "data: no id of its own\r\n\r\n" +
      "id: a2\revent: multi\rdata: line one\rdata: line two\r\r" +
      "event: lonely\n\n" +
      "data:tight\nfoo: ignored\n\n" +
      "id\ndata: id cleared\n\n" +
      "event: end\ndata: done\n\n",
  ),
]);

/** Starts the server; `release(path)` lets a waiting stream finish, `ended(path)` resolves when its connection ends. */
export async function startStreamServer() {
  const waiting = new Map();
  const endings = new Map();
  const released = (path) =>
    new Promise((resolve) => {
      waiting.set(path, resolve);
    });
  const ending = (path) => {
    let settle;
    const promise = new Promise((resolve) => {
      settle = resolve;
    });
    endings.set(path, { promise, settle });
    return settle;
  };

  const server = createServer(async (request, response) => {
    const url = new URL(request.url ?? "/", "http://127.0.0.1");
    const path = url.pathname;
    const ended = ending(path);
    let open = true;
    response.on("close", () => {
      open = false;
      ended({ finished: response.writableFinished });
    });
    if (path === "/events") {
      // 1,000 events with ids and types; the last waits until the test has seen the first.
      const count = Number(url.searchParams.get("count") ?? "1000");
      response.writeHead(200, EVENT_HEAD);
      const lines = [];
      for (let i = 1; i < count; i += 1) lines.push(`id: ${i}\nevent: ${i % 2 ? "odd" : "even"}\ndata: event ${i}\n\n`);
      response.write(lines.join(""));
      await released(path);
      if (open) response.end(`id: ${count}\nevent: last\ndata: event ${count}\n\n`);
    } else if (path === "/rate") {
      // `perSecond` events a second for `seconds`, in bursts every 10 ms.
      const perSecond = Number(url.searchParams.get("perSecond") ?? "10000");
      const seconds = Number(url.searchParams.get("seconds") ?? "3");
      response.writeHead(200, EVENT_HEAD);
      const perTick = Math.max(1, Math.round(perSecond / 100));
      let sent = 0;
      const total = perSecond * seconds;
      const started = Date.now();
      const tick = () => {
        if (!open) return;
        const due = Math.min(total, Math.round(((Date.now() - started) / 1000) * perSecond) + perTick);
        const lines = [];
        for (; sent < due; sent += 1)
          lines.push(`id: ${sent + 1}\nevent: tick\ndata: {"n":${sent + 1},"text":"token ${sent}"}\n\n`);
        response.write(lines.join(""));
        if (sent >= total) response.end();
        else setTimeout(tick, 10);
      };
      tick();
    } else if (path === "/forever") {
      response.writeHead(200, EVENT_HEAD);
      let n = 0;
      const timer = setInterval(() => response.write(`id: ${++n}\ndata: beat ${n}\n\n`), 50);
      response.on("close", () => clearInterval(timer));
    } else if (path === "/mixed") {
      response.writeHead(200, EVENT_HEAD);
      response.end(MIXED_STREAM);
    } else if (path === "/blank") {
      response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
      response.end("<!doctype html><title>blank</title>");
    } else if (path === "/latin1") {
      response.writeHead(200, EVENT_HEAD);
      response.end(Buffer.concat([Buffer.from("data: caf"), Buffer.from([0xe9]), Buffer.from("\n\n")]));
    } else if (path === "/long-line") {
      response.writeHead(200, EVENT_HEAD);
      response.write("data: ");
      const piece = "x".repeat(64 * 1024);
      for (let i = 0; i < 80 && open; i += 1) response.write(piece);
      response.end("\n\ndata: after the long line\n\n");
    } else if (path === "/cut") {
      response.writeHead(200, EVENT_HEAD);
      response.write("data: whole\n\n");
      setTimeout(() => response.end("data: half of an event"), 100);
    } else if (path === "/big") {
      // 100 MB of text, chunked, 64 KB every 20 ms (about 3 MB/s): far longer than any journey waits.
      response.writeHead(200, { "Content-Type": "text/plain; charset=utf-8" });
      const piece = `${"0123456789abcdef".repeat(4095)}line end\n`;
      let sent = 0;
      const tick = () => {
        if (!open) return;
        if (sent >= 100 * 1024 * 1024) return void response.end();
        response.write(piece);
        sent += piece.length;
        setTimeout(tick, 20);
      };
      tick();
    } else {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("no such stream");
    }
  });
  return {
    base: await listenOnLoopback(server),
    release(path) {
      waiting.get(path)?.();
    },
    /** Resolves with {finished} once the latest answer on `path` ended: finished false when the client went away first. */
    ended(path) {
      return endings.get(path)?.promise ?? Promise.resolve(null);
    },
    stop: () =>
      new Promise((resolve) => {
        for (const resolveWait of waiting.values()) resolveWait();
        server.closeAllConnections();
        server.close(resolve);
      }),
  };
}
