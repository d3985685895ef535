// require() in scripts: exactly the bundled libraries, each compiled on first
// use (their source is carried as text, which keeps the helper's start short).
import sources from "virtual:script-libraries";

export const REQUIRABLE = ["ajv", "chai", "cheerio", "crypto-js", "lodash", "moment", "tv4", "uuid", "xml2js"] as const;
export type LibraryName = (typeof REQUIRABLE)[number] | "acorn";

export class ModuleRefused extends Error {
  override readonly name = "Error";
}

export function refusal(name: string): string {
  const list = `${REQUIRABLE.slice(0, -1).join(", ")} and ${REQUIRABLE[REQUIRABLE.length - 1]}`;
  return `The module '${name}' is not available to scripts, which have no file, process or network access. Scripts can require ${list}.`;
}

function isRequirable(name: string): name is (typeof REQUIRABLE)[number] {
  return (REQUIRABLE as readonly string[]).includes(name);
}

/** uuid is called as a function by older scripts and used for its members by newer ones. */
function callableUuid(module: Record<string, unknown>): unknown {
  const v4 = module.v4 as (...args: unknown[]) => string;
  return Object.assign((...args: unknown[]) => v4(...args), module);
}

export class Libraries {
  private readonly loaded = new Map<LibraryName, unknown>();
  private readonly loading = new Set<LibraryName>();

  constructor(private readonly evaluate: (source: string, uri: string) => unknown) {}

  load(name: LibraryName): unknown {
    if (this.loaded.has(name)) return this.loaded.get(name);
    // lodash looks for an earlier lodash on the global object, which is this library's own lazy global.
    if (this.loading.has(name)) return undefined;
    const source = sources[name];
    if (source === undefined) throw new Error(`the library ${name} is not bundled`);
    this.loading.add(name);
    try {
      const factory = this.evaluate(`(function () {\n${source}\nreturn library;\n})`, `${name}.js`) as () => unknown;
      let module = factory();
      if (name === "uuid") module = callableUuid(module as Record<string, unknown>);
      this.loaded.set(name, module);
      return module;
    } finally {
      this.loading.delete(name);
    }
  }

  /** The require() scripts see. */
  require(name: unknown): unknown {
    const wanted = String(name);
    if (isRequirable(wanted)) return this.load(wanted);
    throw new ModuleRefused(refusal(wanted));
  }
}
