// A Secret Service of the test's own: gnome-keyring-daemon on the session bus
// the runner set up, keeping its keyrings under the test's home and unlocked
// with a throw-away password. One per test, so no two tests share an item.
import { execFile, spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

/** Whether the Secret Service name has an owner; asks the bus, so nothing is activated. */
async function serviceOwned() {
  const { stdout } = await run("gdbus", [
    "call",
    "--session",
    "--dest",
    "org.freedesktop.DBus",
    "--object-path",
    "/org/freedesktop/DBus",
    "--method",
    "org.freedesktop.DBus.NameHasOwner",
    "org.freedesktop.secrets",
  ]);
  return stdout.includes("true");
}

/** The default collection's object path, or "/" while the daemon has none. */
async function defaultCollection() {
  // Only once our daemon owns the name: a call to an unowned name would start the desktop's own keyring.
  if (!(await serviceOwned())) return "/";
  const { stdout } = await run("gdbus", [
    "call",
    "--session",
    "--dest",
    "org.freedesktop.secrets",
    "--object-path",
    "/org/freedesktop/secrets",
    "--method",
    "org.freedesktop.Secret.Service.ReadAlias",
    "default",
  ]);
  return /objectpath '([^']*)'/.exec(stdout)?.[1] ?? "/";
}

export async function startKeyring(home) {
  if (!process.env.DBUS_SESSION_BUS_ADDRESS) {
    throw new Error("no D-Bus session: run through scripts/with-session.sh");
  }
  if (await serviceOwned()) throw new Error("another Secret Service already runs on this session bus");
  const runtime = join(home, ".runtime");
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const daemon = spawn("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], {
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, ".local/share"),
      XDG_RUNTIME_DIR: runtime,
    },
    stdio: ["pipe", "ignore", "pipe"],
  });
  let log = "";
  daemon.stderr.on("data", (chunk) => {
    log += chunk;
  });
  daemon.stdin.end("throw-away-password");
  const ended = new Promise((resolve) => daemon.once("exit", resolve));
  const stop = async () => {
    if (daemon.exitCode === null && daemon.signalCode === null) {
      daemon.kill("SIGTERM");
      await ended;
    }
  };
  // Ready once the daemon owns the name and has its unlocked login keyring as the default.
  const deadline = Date.now() + 10_000;
  while (Date.now() < deadline) {
    if (daemon.exitCode !== null) break;
    const path = await defaultCollection().catch(() => "/");
    if (path !== "/") return { stop };
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  await stop();
  throw new Error(`gnome-keyring-daemon did not become ready on the private bus\n${log}`);
}
