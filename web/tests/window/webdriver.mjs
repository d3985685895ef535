// A small W3C WebDriver client over HTTP, enough for WebKitWebDriver.
const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

export class WebDriverError extends Error {}

async function command(base, method, path, body) {
  const response = await fetch(`${base}${path}`, {
    method,
    headers: body === undefined ? {} : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const reply = await response
    .json()
    .catch(() => ({ value: { error: "bad reply", message: `HTTP ${response.status}` } }));
  const value = reply?.value;
  if (value && typeof value === "object" && typeof value.error === "string") {
    throw new WebDriverError(`${method} ${path}: ${value.error}: ${value.message ?? ""}`);
  }
  return value;
}

export class Session {
  constructor(base, id) {
    this.base = base;
    this.id = id;
  }

  static async create(base, capabilities) {
    const value = await command(base, "POST", "/session", { capabilities: { alwaysMatch: capabilities } });
    return new Session(base, value.sessionId);
  }

  command(method, path, body) {
    return command(this.base, method, `/session/${this.id}${path}`, body);
  }

  title() {
    return this.command("GET", "/title");
  }
  windowRect() {
    return this.command("GET", "/window/rect");
  }
  /** Runs `script` as a function body in the page and returns its value. */
  execute(script, args = []) {
    return this.command("POST", "/execute/sync", { script, args });
  }
  /** Like execute; the script's last argument is the callback that ends it. */
  executeAsync(script, args = []) {
    return this.command("POST", "/execute/async", { script, args });
  }
  async screenshot() {
    return Buffer.from(await this.command("GET", "/screenshot"), "base64");
  }
  async textOf(selector) {
    const element = await this.command("POST", "/element", { using: "css selector", value: selector });
    return this.command("GET", `/element/${element[ELEMENT]}/text`);
  }
  /** Polls until `selector` shows text that `accept` takes, or fails after `timeoutMs`. */
  async waitForText(selector, accept, timeoutMs = 15_000) {
    const deadline = Date.now() + timeoutMs;
    let last = "(no element)";
    while (Date.now() < deadline) {
      try {
        last = await this.textOf(selector);
        if (accept(last)) return last;
      } catch (error) {
        if (!(error instanceof WebDriverError)) throw error;
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    throw new Error(`${selector} never showed the expected text; last seen: ${JSON.stringify(last)}`);
  }
  close() {
    return command(this.base, "DELETE", `/session/${this.id}`);
  }
}

/** Resolves once the driver at `base` answers that it is ready. */
export async function waitForDriver(base, timeoutMs = 10_000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    try {
      const status = await command(base, "GET", "/status");
      if (status?.ready) return;
    } catch {
      // not listening yet
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`WebDriver at ${base} did not become ready`);
}
