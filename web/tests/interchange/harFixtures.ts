// Small HAR recordings written for the tests, in the shape browsers save.
export interface EntryFields {
  method?: string;
  url?: string;
  headers?: [string, string][];
  postData?: Record<string, unknown>;
  status?: number;
  responseHeaders?: [string, string][];
  content?: Record<string, unknown>;
  started?: string;
  time?: number;
  redirectURL?: string;
}

const pairs = (list: [string, string][]) => list.map(([name, value]) => ({ name, value }));

export function harEntry(fields: EntryFields = {}): Record<string, unknown> {
  return {
    startedDateTime: fields.started ?? "2026-03-01T10:00:00.000Z",
    time: fields.time ?? 120.5,
    request: {
      method: fields.method ?? "GET",
      url: fields.url ?? "https://api.shop.test/items?page=2&q=a%20b",
      httpVersion: "HTTP/2",
      headers: pairs(
        fields.headers ?? [
          [":authority", "api.shop.test"],
          ["accept", "application/json"],
        ],
      ),
      queryString: [],
      cookies: [],
      headersSize: -1,
      bodySize: 0,
      ...(fields.postData ? { postData: fields.postData } : {}),
    },
    response: {
      status: fields.status ?? 200,
      statusText: "",
      httpVersion: "HTTP/2",
      headers: pairs(fields.responseHeaders ?? [["Content-Type", "application/json"]]),
      cookies: [],
      content: fields.content ?? { size: 9, mimeType: "application/json", text: '{"ok":1}' },
      redirectURL: fields.redirectURL ?? "",
      headersSize: -1,
      bodySize: -1,
    },
    cache: {},
    timings: { blocked: 1, dns: 5, connect: 30, ssl: 20, send: 0.2, wait: 60, receive: 4.3 },
  };
}

export function har(entries: unknown[], pages: unknown[] = [{ id: "page_1", title: "Shop" }]): string {
  return JSON.stringify({ log: { version: "1.2", creator: { name: "test", version: "1" }, pages, entries } });
}
