// A small runner for journeys through the real window: every test gets its
// own data folder, its own WebKitWebDriver and a session that starts
// `zembra --automation` with that folder. Run under a display (Xvfb in CI).
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { rm } from "node:fs/promises";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { isAbsolute, join } from "node:path";
import { startKeyring } from "./keyring.mjs";
import { Session, waitForDriver } from "./webdriver.mjs";

const TEST_TIMEOUT_MS = 60_000;

const tests = [];
/** `options.keychain`: the app finds its folder from HOME and keeps secrets in a keyring daemon of the test's own. */
export function test(name, fn, options = {}) {
  tests.push({ name, fn, options });
}

export function buildFolder() {
  const build = process.env.ZEMBRA_BUILD;
  if (!build || !isAbsolute(build)) throw new Error("set ZEMBRA_BUILD to the absolute build folder");
  if (!existsSync(join(build, "zembra"))) throw new Error(`no zembra executable in ${build}; run make build`);
  return build;
}

/** The web application's address the build was configured with. */
export function configuredWebUrl(build) {
  try {
    const cache = readFileSync(join(build, "CMakeCache.txt"), "utf8");
    const match = /^ZEMBRA_WEB_URL:STRING=(.*)$/m.exec(cache);
    if (match) return match[1];
  } catch {
    // fall back to the default
  }
  return "https://zembra.app";
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.on("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

/** Process ids of the direct children of `pid`. */
export function childrenOf(pid) {
  try {
    return readdirSync(`/proc/${pid}/task`).flatMap((task) =>
      readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").split(" ").filter(Boolean).map(Number),
    );
  } catch {
    return [];
  }
}

function descendantsOf(pid) {
  const children = childrenOf(pid);
  return children.flatMap((child) => [child, ...descendantsOf(child)]);
}

export function isRunning(pid) {
  try {
    // A zombie has ended even though its entry is still there.
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
  } catch {
    return false;
  }
}

/** Runs another copy of the app with `env`; resolves with how it ended (it must end within 10 s). */
export function startAnotherCopy(build, env) {
  const child = spawn(join(build, "zembra"), [], { env, stdio: "ignore" });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error("the second copy was still running after 10 s"));
    }, 10_000);
    child.once("exit", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal });
    });
  });
}

export async function waitFor(check, timeoutMs, what) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (await check()) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** The app's environment: a data folder of its own, or a home of its own with a keyring daemon in it. */
async function appEnvironment(keychain) {
  const root = mkdtempSync(join(tmpdir(), "zembra-window-"));
  if (!keychain)
    return { root, dataDir: root, env: { ...process.env, ZEMBRA_DATA_DIR: root }, stopKeyring: async () => {} };
  const env = {
    ...process.env,
    HOME: root,
    XDG_CONFIG_HOME: join(root, ".config"),
    XDG_DATA_HOME: join(root, ".local/share"),
    XDG_CACHE_HOME: join(root, ".cache"),
  };
  delete env.ZEMBRA_DATA_DIR;
  const keyring = await startKeyring(root).catch((error) => {
    rmSync(root, { recursive: true, force: true });
    throw error;
  });
  env.DBUS_SESSION_BUS_ADDRESS = keyring.address;
  return { root, dataDir: join(root, ".config/Zembra"), env, stopKeyring: keyring.stop };
}

/** Starts a driver and a session for one test; `app.pid` is the window's process. */
async function startWindow(build, options = {}) {
  const { root, dataDir, env, stopKeyring } = await appEnvironment(options.keychain === true);
  const port = await freePort();
  // The driver passes its own environment to the app it starts.
  const driver = spawn("WebKitWebDriver", [`--port=${port}`], {
    env,
    stdio: ["ignore", "ignore", "pipe"],
  });
  let driverLog = "";
  driver.stderr.on("data", (chunk) => {
    driverLog += chunk;
  });
  const base = `http://127.0.0.1:${port}`;
  const stop = async () => {
    const started = descendantsOf(driver.pid);
    if (driver.exitCode === null) {
      driver.kill("SIGTERM");
      await new Promise((resolve) => driver.once("exit", resolve));
    }
    // The web processes may still be writing their caches for a moment after the app has gone.
    await waitFor(() => !started.some(isRunning), 5_000, "the app's processes to end").catch(() => undefined);
    await stopKeyring();
    await rm(root, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };
  const capabilities = {
    "webkitgtk:browserOptions": { binary: join(build, "zembra"), args: ["--automation"] },
  };
  try {
    await waitForDriver(base);
    const session = await Session.create(base, capabilities);
    const [pid] = childrenOf(driver.pid);
    // Another session on the same driver: the app started again with the same environment.
    const reopen = async () => {
      const again = await Session.create(base, capabilities);
      return { session: again, app: { pid: childrenOf(driver.pid).find(isRunning) } };
    };
    return { session, dataDir, env, app: { pid }, reopen, stop, log: () => driverLog };
  } catch (error) {
    await stop();
    throw new Error(`${error.message}\n${driverLog}`);
  }
}

function withTimeout(promise, ms, name) {
  let timer;
  return Promise.race([
    promise,
    new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`${name} took longer than ${ms / 1000} s`)), ms);
    }),
  ]).finally(() => clearTimeout(timer));
}

export async function run() {
  const build = buildFolder();
  const only = process.argv[2];
  let passed = 0;
  let failed = 0;
  for (const { name, fn, options } of tests) {
    if (only && !name.includes(only)) continue;
    let window;
    try {
      window = await startWindow(build, options);
      await withTimeout(fn({ ...window, build }), TEST_TIMEOUT_MS, name);
      passed += 1;
      console.log(`ok   ${name}`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${name}\n     ${String(error?.stack ?? error).replaceAll("\n", "\n     ")}`);
    } finally {
      if (window) {
        await window.session.close().catch(() => undefined);
        await window.stop();
      }
    }
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exitCode = failed > 0 || passed === 0 ? 1 : 0;
}
