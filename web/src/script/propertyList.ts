// The lists of pm.request and pm.response (headers, query parameters, form
// rows, cookies): items with a key, a value and a disabled flag.

export interface Property {
  key: string;
  value: string;
  disabled?: boolean;
  description?: string;
}

type Match = string | ((item: Property) => boolean);

function propertyOf(input: unknown): Property | undefined {
  if (typeof input === "string") {
    const colon = input.indexOf(":");
    if (colon < 0) return { key: input.trim(), value: "" };
    return { key: input.slice(0, colon).trim(), value: input.slice(colon + 1).trim() };
  }
  if (typeof input !== "object" || input === null) return undefined;
  const record = input as Record<string, unknown>;
  const key = record.key ?? record.name;
  if (key === undefined || key === null) return undefined;
  const value = record.value;
  const property: Property = { key: String(key), value: value === undefined || value === null ? "" : String(value) };
  if (record.disabled === true) property.disabled = true;
  if (typeof record.description === "string") property.description = record.description;
  return property;
}

export class PropertyList {
  private items: Property[] = [];

  constructor(
    items: Iterable<Property>,
    /** Header names are compared without letter case. */
    private readonly caseless: boolean,
  ) {
    for (const item of items) this.items.push({ ...item });
  }

  private same(a: string, b: string): boolean {
    return this.caseless ? a.toLowerCase() === b.toLowerCase() : a === b;
  }

  private matches(match: Match): (item: Property) => boolean {
    return typeof match === "function" ? match : (item) => this.same(item.key, String(match));
  }

  add(input: unknown): void {
    const property = propertyOf(input);
    if (property) this.items.push(property);
  }

  append(input: unknown): void {
    this.add(input);
  }

  prepend(input: unknown): void {
    const property = propertyOf(input);
    if (property) this.items.unshift(property);
  }

  /** Replaces the value of the first item with the key, or adds one. */
  upsert(input: unknown): void {
    const property = propertyOf(input);
    if (!property) return;
    const found = this.items.find((item) => this.same(item.key, property.key));
    if (found) {
      found.value = property.value;
      if (property.disabled) found.disabled = true;
      else delete found.disabled;
    } else this.items.push(property);
  }

  remove(match: Match): void {
    const test = this.matches(match);
    this.items = this.items.filter((item) => !test(item));
  }

  clear(): void {
    this.items = [];
  }

  populate(inputs: unknown): void {
    if (Array.isArray(inputs)) for (const input of inputs) this.add(input);
  }

  repopulate(inputs: unknown): void {
    this.clear();
    this.populate(inputs);
  }

  /** The value of the last enabled item with the key. */
  get(key: unknown): string | undefined {
    return this.one(key)?.value;
  }

  one(key: unknown): Property | undefined {
    const name = String(key);
    for (let at = this.items.length - 1; at >= 0; at--) {
      const item = this.items[at];
      if (item && !item.disabled && this.same(item.key, name)) return item;
    }
    return undefined;
  }

  has(key: unknown, value?: unknown): boolean {
    return this.items.some(
      (item) => this.same(item.key, String(key)) && (value === undefined || item.value === String(value)),
    );
  }

  all(): Property[] {
    return this.items.map((item) => ({ ...item }));
  }

  count(): number {
    return this.items.length;
  }

  idx(index: number): Property | undefined {
    return this.items[index];
  }

  indexOf(key: unknown): number {
    return this.items.findIndex((item) => this.same(item.key, String(key)));
  }

  each(callback: (item: Property) => void): void {
    for (const item of this.items) callback(item);
  }

  filter(callback: (item: Property) => boolean): Property[] {
    return this.items.filter(callback);
  }

  find(callback: (item: Property) => boolean): Property | undefined {
    return this.items.find(callback);
  }

  map<T>(callback: (item: Property) => T): T[] {
    return this.items.map(callback);
  }

  reduce<T>(callback: (sum: T, item: Property) => T, start: T): T {
    return this.items.reduce(callback, start);
  }

  toObject(excludeDisabled = false, caseSensitive = !this.caseless): Record<string, string> {
    const out: Record<string, string> = {};
    for (const item of this.items) {
      if (excludeDisabled && item.disabled) continue;
      out[caseSensitive ? item.key : item.key.toLowerCase()] = item.value;
    }
    return out;
  }

  toJSON(): Property[] {
    return this.all();
  }
}
