// A small runner for browser journeys: each suite file registers tests with
// `test(name, fn)`; every test gets a fresh zembra-devserver (real core, own
// data folder) and a fresh Chromium page pointed at it.
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, delimiter } from "node:path";
import { chromium } from "playwright-core";

const tests = [];
/**
 * Options: `prepare` (async, before the dev server starts) may give `args` for
 * the dev server and a `cleanup`; its result reaches the test as `prepared`.
 * `viewport` sets the page size. `firstStart` keeps the welcome screen, which
 * other journeys skip by starting with the flag set.
 */
export function test(name, fn, options = {}) {
  tests.push({ name, fn, options });
}

export function findChromium() {
  if (process.env.ZEMBRA_CHROMIUM) return process.env.ZEMBRA_CHROMIUM;
  for (const dir of (process.env.PATH ?? "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
      const candidate = join(dir, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  throw new Error("no Chromium on PATH (install the chromium package or set ZEMBRA_CHROMIUM)");
}

/** Starts zembra-devserver and resolves once it prints its address. */
export async function startDevServer({ args = [], env = {}, dataDir: givenDir, keepData = false } = {}) {
  const build = process.env.ZEMBRA_BUILD ?? join(process.cwd(), "..", "build");
  const dataDir = givenDir ?? mkdtempSync(join(tmpdir(), "zembra-e2e-"));
  const token = `e2e-${Math.random().toString(16).slice(2)}`;
  const child = spawn(join(build, "zembra-devserver"), ["--port", "0", "--data-dir", dataDir, ...args], {
    env: { ...process.env, ZEMBRA_DEV_TOKEN: token, ...env },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const url = await new Promise((resolve, reject) => {
    let seen = "";
    const timer = setTimeout(() => reject(new Error(`zembra-devserver did not start: ${seen}`)), 10_000);
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(seen);
      if (match) {
        clearTimeout(timer);
        resolve(match[1]);
      }
    });
    child.on("exit", (code) => reject(new Error(`zembra-devserver exited with ${code}: ${seen}`)));
  });
  const exited = () => new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once("exit", resolve)));
  return {
    url,
    token,
    dataDir,
    pid: child.pid,
    pageUrl: `${url}#token=${token}`,
    async stop() {
      child.kill("SIGTERM");
      await exited();
      if (!keepData) rmSync(dataDir, { recursive: true, force: true });
    },
    /** Stops this core and starts another on the same data folder, as a restart of the app would. */
    async restart() {
      child.kill("SIGTERM");
      await exited();
      const next = await startDevServer({ args, env, dataDir, keepData: true });
      const removeData = !keepData;
      Object.assign(this, {
        url: next.url,
        token: next.token,
        pageUrl: next.pageUrl,
        restart: next.restart,
        async stop() {
          await next.stop();
          if (removeData) rmSync(dataDir, { recursive: true, force: true });
        },
      });
      return this;
    },
  };
}

export async function run() {
  const only = process.argv[2];
  const browser = await chromium.launch({
    executablePath: findChromium(),
    args: [
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  let passed = 0;
  let failed = 0;
  for (const { name, fn, options } of tests) {
    if (only && !name.includes(only)) continue;
    const prepared = options.prepare ? await options.prepare() : {};
    const server = await startDevServer({ args: prepared.args ?? [] });
    const context = await browser.newContext({ viewport: options.viewport ?? { width: 1360, height: 860 } });
    if (!options.firstStart) {
      await context.addInitScript(() => {
        try {
          localStorage.setItem("zembra-welcomed", "1");
        } catch {}
      });
    }
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    const started = Date.now();
    try {
      await fn({ page, server, browser, errors, prepared, context });
      passed += 1;
      console.log(`ok   ${name} (${Date.now() - started} ms)`);
    } catch (error) {
      failed += 1;
      console.log(
        `FAIL ${name}\n     ${String(error?.stack ?? error)
          .split("\n")
          .join("\n     ")}`,
      );
    } finally {
      await context.close();
      await server.stop();
      await prepared.cleanup?.();
    }
  }
  await browser.close();
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

/** Starts a Node HTTP server on a free port of 127.0.0.1; resolves with its base address. */
export function listenOnLoopback(server) {
  return new Promise((resolve) =>
    server.listen(0, "127.0.0.1", () => resolve(`http://127.0.0.1:${server.address().port}`)),
  );
}

/**
 * Saves what the page shows now, light and dark, to screenshots/NAME-light.png
 * and NAME-dark.png (not kept in the repository; for looking at by eye). The
 * appearance follows the system's, so the colour scheme is switched around it.
 */
export async function screenshots(page, name) {
  const folder = join(import.meta.dirname, "screenshots");
  mkdirSync(folder, { recursive: true });
  for (const scheme of ["light", "dark"]) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.waitForFunction(
      (dark) => document.documentElement.classList.contains("dark") === dark,
      scheme === "dark",
    );
    await page.screenshot({ path: join(folder, `${name}-${scheme}.png`) });
  }
  await page.emulateMedia({ colorScheme: "light" });
}

export function expect(condition, message) {
  if (!condition) throw new Error(message);
}
