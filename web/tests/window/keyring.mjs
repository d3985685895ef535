// A Secret Service of the test's own: a session bus of its own that starts no
// services (so no desktop keyring is ever activated behind the test's back),
// and gnome-keyring-daemon on it, keeping its keyrings under the test's home
// and unlocked with a throw-away password. One per test: no shared items.
import { execFile, spawn } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

/** Whether the Secret Service name has an owner; asks the bus, so nothing is activated. */
async function serviceOwned(address) {
  const { stdout } = await run("gdbus", [
    "call",
    "--address",
    address,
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
async function defaultCollection(address) {
  if (!(await serviceOwned(address))) return "/";
  const { stdout } = await run("gdbus", [
    "call",
    "--address",
    address,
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

/** Starts a bus daemon with no activatable services; resolves with its address and process. */
async function startBus(home) {
  const config = join(home, ".bus.conf");
  writeFileSync(
    config,
    `<busconfig><type>session</type><listen>unix:dir=${home}</listen>
     <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow receive_sender="*"/>
     <allow own="*"/></policy></busconfig>\n`,
  );
  const bus = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"], {
    stdio: ["ignore", "pipe", "ignore"],
  });
  const address = await new Promise((resolve, reject) => {
    let text = "";
    bus.stdout.on("data", (chunk) => {
      text += chunk;
      if (text.includes("\n")) resolve(text.split("\n")[0].trim());
    });
    bus.once("exit", () => reject(new Error("the test's D-Bus daemon did not start")));
  });
  return { address, process: bus };
}

async function ended(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once("exit", resolve));
  child.kill("SIGTERM");
  await exited;
}

/** Resolves with the bus address the app is to use and a stop function. */
export async function startKeyring(home) {
  const bus = await startBus(home);
  const runtime = join(home, ".runtime");
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const daemon = spawn("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], {
    env: {
      ...process.env,
      DBUS_SESSION_BUS_ADDRESS: bus.address,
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
  const stop = async () => {
    await ended(daemon);
    await ended(bus.process);
  };
  // Ready once the daemon owns the name and has its unlocked login keyring as the default.
  const deadline = Date.now() + 10_000;
  while (Date.now() < deadline && daemon.exitCode === null) {
    const path = await defaultCollection(bus.address).catch(() => "/");
    if (path !== "/") return { address: bus.address, stop };
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  await stop();
  throw new Error(`gnome-keyring-daemon did not become ready on the test's bus\n${log}`);
}
