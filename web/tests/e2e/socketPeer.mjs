// The WebSocket peer of the core's suites (core/tests/socket/peer.py, on
// Python's websockets package), started for a journey.
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const peer = join(dirname(fileURLToPath(import.meta.url)), "../../../core/tests/socket/peer.py");

/** Debian's Python, the one python3-websockets installs into. */
const PYTHON = "/usr/bin/python3";

export async function startSocketPeer(args = []) {
  const child = spawn(PYTHON, [peer, ...args], { stdio: ["ignore", "pipe", "inherit"] });
  const port = await new Promise((resolve, reject) => {
    let seen = "";
    const timer = setTimeout(() => reject(new Error(`the WebSocket peer did not start: ${seen}`)), 15_000);
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const match = /listening (\d+)/.exec(seen);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
    child.on("exit", (code) => reject(new Error(`the WebSocket peer exited with ${code}`)));
  });
  return {
    url: `ws://127.0.0.1:${port}/`,
    stop: () =>
      new Promise((resolve) => {
        child.once("exit", resolve);
        child.kill("SIGTERM");
      }),
  };
}
