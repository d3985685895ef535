// chai, loaded on first use with the response assertions added to it.
import { installResponseAssertions } from "./assertions";
import type { Chai } from "./chai";
import type { Libraries } from "./modules";

interface Lodash {
  get(value: unknown, path: string): unknown;
  has(value: unknown, path: string): boolean;
  isEqual(a: unknown, b: unknown): boolean;
}

const prepared = new WeakMap<Libraries, Chai>();

export default function chaiWithResponses(libraries: Libraries): Chai {
  const ready = prepared.get(libraries);
  if (ready) return ready;
  const chai = libraries.load("chai") as Chai;
  const lodash = () => libraries.load("lodash") as Lodash;
  installResponseAssertions(chai, {
    ajv: () => libraries.load("ajv") as never,
    lodashGet: (value, path) => ({ found: lodash().has(value, path), value: lodash().get(value, path) }),
    deepEqual: (a, b) => lodash().isEqual(a, b),
  });
  prepared.set(libraries, chai);
  return chai;
}
