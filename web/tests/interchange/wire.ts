// What reaches a server, byte for byte: a loopback recorder that keeps each
// request as it arrived on the socket, the built dev server (the real core)
// to send through, and the runners of the real tools to compare with.
import { type ChildProcess, execFile, spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer, type Server, type Socket } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { expect } from "vitest";
import type { Request } from "../../src/model/bridgeRecords";
import type { NativeMethods } from "../../src/native/methods";
import type { Transport } from "../../src/native/callNative";
import { devTransport } from "../../src/native/transports";

/** A request as it came off the wire; text is read one character per byte. */
export interface Recorded {
  method: string;
  target: string;
  /** Name and value of every header line, in order. */
  headers: [string, string][];
  body: string;
}

const HEAD_END = "\r\n\r\n";

function parseHead(head: string): Omit<Recorded, "body"> {
  const [requestLine = "", ...lines] = head.split("\r\n");
  const [method = "", target = ""] = requestLine.split(" ");
  const headers = lines.map((line): [string, string] => {
    const colon = line.indexOf(":");
    return [line.slice(0, colon), line.slice(colon + 1).trim()];
  });
  return { method, target, headers };
}

function headerValue(headers: readonly [string, string][], name: string): string | undefined {
  return headers.find(([key]) => key.toLowerCase() === name)?.[1];
}

/** Answers every request with a short 200 and keeps what it received, in order of arrival. */
export class Recorder {
  private server: Server | null = null;
  private readonly sockets = new Set<Socket>();
  private received: Recorded[] = [];
  private waiting: ((request: Recorded) => void) | null = null;
  origin = "";

  async start(): Promise<void> {
    this.server = createServer((socket) => this.serve(socket));
    await new Promise<void>((resolve) => this.server?.listen(0, "127.0.0.1", resolve));
    const address = this.server.address();
    if (!address || typeof address === "string") throw new Error("the recorder has no port");
    this.origin = `http://127.0.0.1:${address.port}`;
  }

  async stop(): Promise<void> {
    for (const socket of this.sockets) socket.destroy();
    await new Promise<void>((resolve) => (this.server ? this.server.close(() => resolve()) : resolve()));
  }

  /** Forgets requests nobody claimed, so a case that failed half-way leaves nothing for the next. */
  clear(): void {
    this.received = [];
  }

  /** The next request to arrive (or one that arrived unclaimed). */
  next(timeoutMs = 15_000): Promise<Recorded> {
    const early = this.received.shift();
    if (early) return Promise.resolve(early);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error("the recorder received nothing")), timeoutMs);
      this.waiting = (request) => {
        clearTimeout(timer);
        resolve(request);
      };
    });
  }

  private keep(request: Recorded): void {
    const waiting = this.waiting;
    this.waiting = null;
    if (waiting) waiting(request);
    else this.received.push(request);
  }

  private serve(socket: Socket): void {
    this.sockets.add(socket);
    socket.on("close", () => this.sockets.delete(socket));
    socket.on("error", () => undefined);
    let buffer = Buffer.alloc(0);
    let head: Omit<Recorded, "body"> | null = null;
    let length = 0;
    let continued = false;
    socket.on("data", (chunk: Buffer) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (;;) {
        if (!head) {
          const end = buffer.indexOf(HEAD_END);
          if (end < 0) return;
          head = parseHead(buffer.subarray(0, end).toString("latin1"));
          buffer = buffer.subarray(end + HEAD_END.length);
          length = Number(headerValue(head.headers, "content-length") ?? "0");
          continued = false;
        }
        if (!continued && headerValue(head.headers, "expect")?.toLowerCase() === "100-continue") {
          socket.write("HTTP/1.1 100 Continue\r\n\r\n");
          continued = true;
        }
        if (buffer.length < length) return;
        this.keep({ ...head, body: buffer.subarray(0, length).toString("latin1") });
        buffer = buffer.subarray(length);
        // The answer to HEAD has no body, only the length one would have.
        const answer = head.method === "HEAD" ? "" : "ok";
        head = null;
        socket.write(`HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\n${answer}`);
      }
    });
  }
}

/** The environment of a tool run here: loopback only, so no proxy from outside may take the request elsewhere. */
export function loopbackEnvironment(): NodeJS.ProcessEnv {
  const env: NodeJS.ProcessEnv = {};
  for (const [key, value] of Object.entries(process.env)) if (!/_proxy$/i.test(key)) env[key] = value;
  return { ...env, NO_PROXY: "*", no_proxy: "*" };
}

export const webFolder = fileURLToPath(new URL("../../", import.meta.url));

/** Runs a program to its end; stdin is closed, so nothing waits for input. */
export function run(file: string, args: readonly string[], env = loopbackEnvironment()): Promise<void> {
  return new Promise((resolve, reject) => {
    const child = execFile(file, args, { cwd: webFolder, env, timeout: 20_000 }, (error, _stdout, stderr) => {
      if (error) reject(new Error(`${file} failed: ${stderr || error.message}`));
      else resolve();
    });
    child.stdin?.end();
  });
}

/** The real core behind its loopback bridge: `Send` goes out through the engine, scripts run in its helper. */
export class Core {
  private child: ChildProcess | null = null;
  private dataDir = "";
  private base = "";
  private readonly token = `wire-${Math.random().toString(16).slice(2)}`;
  private calls = 0;

  async start(): Promise<void> {
    const build = process.env.ZEMBRA_BUILD ?? join(webFolder, "..", "build");
    const program = join(build, "zembra-devserver");
    if (!existsSync(program)) throw new Error(`${program} is missing: build the core first (make build)`);
    this.dataDir = mkdtempSync(join(tmpdir(), "zembra-wire-"));
    const child = spawn(program, ["--port", "0", "--data-dir", this.dataDir], {
      env: { ...loopbackEnvironment(), ZEMBRA_DEV_TOKEN: this.token },
      stdio: ["ignore", "pipe", "inherit"],
    });
    this.child = child;
    this.base = await new Promise<string>((resolve, reject) => {
      let seen = "";
      const timer = setTimeout(() => reject(new Error(`zembra-devserver did not start: ${seen}`)), 10_000);
      child.stdout?.on("data", (chunk: Buffer) => {
        seen += chunk.toString();
        const match = /listening on (http:\/\/127\.0\.0\.1:\d+)\//.exec(seen);
        if (match) {
          clearTimeout(timer);
          resolve(match[1] as string);
        }
      });
      child.on("exit", (code) => reject(new Error(`zembra-devserver exited with ${code}: ${seen}`)));
    });
  }

  async stop(): Promise<void> {
    const child = this.child;
    if (child && child.exitCode === null) {
      const exited = new Promise((resolve) => child.once("exit", resolve));
      child.kill("SIGTERM");
      await exited;
    }
    if (this.dataDir) rmSync(this.dataDir, { recursive: true, force: true });
  }

  /** The page's own transport to this core, events and all. */
  transport(): Transport {
    return devTransport(this.token, this.base);
  }

  /** A method of the core, as the page calls it; a failure throws the core's error record. */
  async call<M extends keyof NativeMethods>(
    method: M,
    args: Parameters<NativeMethods[M]>,
  ): Promise<ReturnType<NativeMethods[M]>> {
    this.calls += 1;
    const reply = await fetch(`${this.base}/__bridge/call`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Zembra-Token": this.token },
      body: JSON.stringify({ id: `w${this.calls}`, method: `main.App.${method}`, args }),
    });
    const answer = (await reply.json()) as {
      result?: ReturnType<NativeMethods[M]>;
      error?: { message?: string; detail?: { code?: string; message?: string } };
    };
    if (answer.error) {
      const { detail, message } = answer.error;
      throw Object.assign(new Error(detail?.message ?? message ?? `${method} failed`), {
        code: detail?.code ?? "native",
      });
    }
    return answer.result as ReturnType<NativeMethods[M]>;
  }

  /** `Send` of the core; resolves once the answer is back. */
  async send(request: Request): Promise<void> {
    await this.call("Send", [request]);
  }
}

/** Header lines by lower-case name, the values of a repeated name joined as RFC 9110 combines them. */
export function headerMap(headers: readonly [string, string][], leaveOut: ReadonlySet<string>): Record<string, string> {
  const map: Record<string, string> = {};
  for (const [name, value] of headers) {
    const key = name.toLowerCase();
    if (leaveOut.has(key)) continue;
    map[key] = key in map ? `${map[key]}, ${value}` : value;
  }
  return map;
}

/**
 * A multipart body read part by part: each part's header lines by lower-case
 * name and its bytes. The boundary is each runtime's own choice, and with it
 * the body's length.
 */
export function multipartParts(body: string, boundary: string): { headers: Record<string, string>; bytes: string }[] {
  const pieces = body.split(`--${boundary}`);
  if (pieces.at(-1)?.trim() !== "--") throw new Error(`no closing boundary in ${JSON.stringify(body.slice(-80))}`);
  return pieces.slice(1, -1).map((piece) => {
    const end = piece.indexOf("\r\n\r\n");
    const headers: [string, string][] = piece
      .slice(2, end)
      .split("\r\n")
      .map((line) => [line.slice(0, line.indexOf(":")), line.slice(line.indexOf(":") + 1).trim()]);
    return { headers: headerMap(headers, new Set()), bytes: piece.slice(end + 4, -2) };
  });
}

/**
 * Parts with a multipart body read as its parts: the boundary is each
 * sender's own choice, and with it the type's parameter and the length.
 */
export function multipartAware(parts: Parts & { headers: Record<string, string>; body: string }): Parts {
  const boundary = /^multipart\/form-data; ?boundary=(.+)$/.exec(parts.headers["content-type"] ?? "")?.[1];
  if (!boundary) return parts;
  const { "content-length": _length, ...rest } = parts.headers;
  return {
    ...parts,
    headers: { ...rest, "content-type": "multipart/form-data" },
    body: multipartParts(parts.body, boundary),
  };
}

export type Part = "method" | "target" | "headers" | "body";
export type Parts = Record<Part, unknown>;
/** The parts one side cannot send as the other does, each with its reason. */
export type Differences = Partial<Record<Part, string>>;

/** Equal part by part, but for the parts listed as differing, which must then differ indeed. */
export function expectSameParts(got: Parts, expected: Parts, differs: Differences = {}, context?: string): void {
  for (const part of ["method", "target", "headers", "body"] as const) {
    const reason = differs[part];
    if (reason) expect(got[part], `${part} differs: ${reason}`).not.toEqual(expected[part]);
    else expect([part, got[part]], context).toEqual([part, expected[part]]);
  }
}
