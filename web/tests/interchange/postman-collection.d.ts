// The few parts of the official Postman collection package that the tests use.
declare module "postman-collection" {
  interface ItemLike {
    name: string;
    items?: { all(): ItemLike[] };
    request?: { method: string; url: { toString(): string }; auth?: { type: string } };
  }
  export class Collection {
    constructor(definition: unknown);
    static isCollection(value: unknown): boolean;
    name: string;
    items: { all(): ItemLike[] };
    variables: { all(): { key: string; value: unknown; type: string; disabled?: boolean }[] };
    toJSON(): unknown;
  }
}
