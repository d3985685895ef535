// The few parts of the official Postman collection package that the tests use.
declare module "postman-collection" {
  interface EventLike {
    listen: string;
    script: { toSource(): string };
  }
  interface ItemLike {
    name: string;
    events: { all(): EventLike[] };
    items?: { all(): ItemLike[] };
    request?: { method: string; url: { toString(): string }; auth?: { type: string } };
    /** The item's own auth or, where it has none, the nearest parent's. */
    getAuth?(): { type: string } | undefined;
  }
  export class Collection {
    constructor(definition: unknown);
    static isCollection(value: unknown): boolean;
    name: string;
    items: { all(): ItemLike[] };
    events: { all(): EventLike[] };
    variables: { all(): { key: string; value: unknown; type: string; disabled?: boolean }[] };
    auth?: { type: string };
    forEachItem(callback: (item: ItemLike) => void): void;
    toJSON(): unknown;
  }
}
