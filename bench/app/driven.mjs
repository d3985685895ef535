// The app as the benchmarks drive it: through a WebKitWebDriver session that
// started it, with the processes it starts in turn.
import { childrenOf, isRunning, waitFor } from "../../web/tests/window/harness.mjs";

/** Every process below `pid`. */
export function descendants(pid) {
  return childrenOf(pid).flatMap((child) => [child, ...descendants(child)]);
}

/** Ends the session, waits for the app (`pid`) and everything it started to end, then stops the driver. */
export async function stopDriven(session, driver, pid) {
  const processes = [pid, ...descendants(pid)];
  await session.close().catch(() => undefined);
  await waitFor(() => !processes.some(isRunning), 15_000, "the app to end");
  driver.kill("SIGTERM");
  await new Promise((resolve) => (driver.exitCode === null ? driver.once("exit", resolve) : resolve()));
}
