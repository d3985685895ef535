// Each script starts from the same world: after a job, what it added to or
// changed on the global object and the built-in prototypes is put back, so
// one script cannot change what the next one sees.

interface Saved {
  target: object;
  keys: PropertyKey[];
  descriptors: PropertyDescriptor[];
}

function save(target: object): Saved {
  const keys = Reflect.ownKeys(target);
  const descriptors = keys.map((key) => Reflect.getOwnPropertyDescriptor(target, key) ?? {});
  return { target, keys, descriptors };
}

/**
 * Whether the object still holds what was saved: the same number of keys and,
 * for each, the same value or the same accessor. Data values are read
 * directly, which costs far less than a descriptor per key.
 */
function unchanged({ target, keys, descriptors }: Saved): boolean {
  if (Reflect.ownKeys(target).length !== keys.length) return false;
  for (let at = 0; at < keys.length; at++) {
    const key = keys[at] as PropertyKey;
    const before = descriptors[at] as PropertyDescriptor;
    if ("value" in before) {
      if (!Object.is(Reflect.get(target, key), before.value)) return false;
      continue;
    }
    const now = Reflect.getOwnPropertyDescriptor(target, key);
    if (!now || now.get !== before.get || now.set !== before.set) return false;
  }
  return true;
}

function restore({ target, keys, descriptors }: Saved): void {
  const saved = new Set(keys);
  for (const key of Reflect.ownKeys(target)) if (!saved.has(key)) Reflect.deleteProperty(target, key);
  keys.forEach((key, at) => {
    Reflect.defineProperty(target, key, descriptors[at] as PropertyDescriptor);
  });
}

function builtins(): object[] {
  const constructors = [
    Object,
    Function,
    Array,
    String,
    Number,
    Boolean,
    Symbol,
    BigInt,
    Date,
    RegExp,
    Error,
    TypeError,
    RangeError,
    SyntaxError,
    ReferenceError,
    Promise,
    Map,
    Set,
    WeakMap,
    WeakSet,
    ArrayBuffer,
    Uint8Array,
  ];
  const found: object[] = [JSON, Math, Reflect];
  for (const builtin of constructors) found.push(builtin, builtin.prototype);
  found.push(Object.getPrototypeOf(Uint8Array), Object.getPrototypeOf(Uint8Array.prototype));
  return found;
}

export class Baseline {
  private readonly saved: Saved[];

  constructor(global: object) {
    this.saved = [global, ...builtins()].map(save);
  }

  restore(): void {
    for (const saved of this.saved) if (!unchanged(saved)) restore(saved);
  }
}
