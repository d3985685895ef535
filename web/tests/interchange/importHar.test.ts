// HAR recordings: a request per entry in a folder per host, the recorded
// responses as history entries marked as recorded.
import { describe, expect, test } from "vitest";
import { importLocally } from "../../src/interchange/collection/importLocally";
import { har, harEntry } from "./harFixtures";
import { refusal, run } from "./importHelpers";

const headerPairs = (rows: { key: string; value: string }[]) => rows.map((row) => `${row.key}: ${row.value}`);

describe("requests from a recording", async () => {
  const text = har([
    harEntry({
      headers: [
        [":method", "GET"],
        [":authority", "api.shop.test"],
        ["accept", "application/json"],
        ["cookie", "sid=s3cr3t"],
        ["authorization", "Bearer tok"],
        ["content-length", "0"],
      ],
    }),
    harEntry({
      method: "POST",
      url: "https://cdn.shop.test/upload",
      postData: { mimeType: "image/png", text: "\u0089PNG\r\n\u001a\n\u0000\u0000" },
    }),
    harEntry({
      method: "POST",
      url: "https://api.shop.test/login",
      headers: [["Content-Type", "application/x-www-form-urlencoded"]],
      postData: {
        mimeType: "application/x-www-form-urlencoded",
        params: [{ name: "user", value: "a b" }],
        text: "user=a+b",
      },
    }),
    harEntry({
      method: "PUT",
      url: "https://api.shop.test/items/1",
      postData: { mimeType: "application/json; charset=utf-8", text: '{"n":1}' },
    }),
  ]);
  const result = await run(text);

  test("folders by host in the order they first appear, requests in the order recorded", () => {
    expect(result).toMatchObject({ format: "har", label: "HAR 1.2 · 4 entries" });
    expect(result.collections[0]?.name).toBe("Shop");
    expect(result.folders.map((folder) => folder.name)).toEqual(["api.shop.test", "cdn.shop.test"]);
    expect(result.requests.map((request) => [request.name, request.sortKey])).toEqual([
      ["GET /items", "000000"],
      ["POST /upload", "000000"],
      ["POST /login", "000001"],
      ["PUT /items/1", "000002"],
    ]);
  });

  test("no pseudo-headers, no cookies unless chosen, the authorisation taken out of its header", () => {
    const [first] = result.requests;
    expect(first?.url).toBe("https://api.shop.test/items");
    expect(first?.params.map((row) => [row.key, row.value])).toEqual([
      ["page", "2"],
      ["q", "a b"],
    ]);
    expect(headerPairs(first?.headers ?? [])).toEqual(["accept: application/json"]);
    expect(first?.auth).toMatchObject({ type: "bearer", token: "tok", secretEdit: "set" });
    expect(result.counts.secrets).toEqual(["GET /items"]);
    expect(result.failures).toContainEqual({
      name: "Cookies",
      reason: "cookies are not imported unless you include them",
    });
  });

  test("post data by its MIME type; binary post data is left out and reported", () => {
    const [, upload, login, put] = result.requests;
    expect(upload?.body).toEqual({ mode: "none", content: "" });
    expect(result.failures).toContainEqual({ name: "POST /upload", reason: "binary bodies are not imported" });
    expect(login?.body).toMatchObject({
      mode: "urlencoded",
      content: "user=a+b",
      rows: [{ key: "user", value: "a b" }],
    });
    expect(put?.body).toEqual({ mode: "json", content: '{"n":1}' });
  });

  test("cookies come along when chosen", async () => {
    const withCookies = await importLocally("guest", text, true, { includeCookies: true });
    expect(headerPairs(withCookies.requests[0]?.headers ?? [])).toContain("cookie: sid=s3cr3t");
    expect(withCookies.failures.map((failure) => failure.name)).not.toContain("Cookies");
  });

  test("each response is a history entry of its request, recorded, with no secret in its snapshot", () => {
    expect(result.history).toHaveLength(4);
    const entry = result.history.find((candidate) => candidate.requestId === result.requests[0]?.id);
    expect(entry).toMatchObject({
      workspaceId: "guest",
      userId: "",
      status: 200,
      timeMs: 121,
      sizeBytes: 9,
      at: "2026-03-01T10:00:00.121Z",
    });
    expect(entry?.id).toMatch(/^his_/);
    expect(entry?.snapshot.auth).toEqual({ type: "none" });
    expect(headerPairs(entry?.snapshot.headers ?? [])).toEqual(["accept: application/json"]);
    expect(entry?.recorded).toEqual({
      headers: [{ name: "content-type", value: "application/json" }],
      body: '{"ok":1}',
      encoding: "utf-8",
      phases: [
        { name: "DNS", ms: 5 },
        { name: "Connect", ms: 10 },
        { name: "TLS", ms: 20 },
        { name: "Waiting", ms: 60 },
        { name: "Download", ms: 4.3 },
      ],
    });
    expect(result.counts.history).toBe(4);
  });
});

describe("shapes of recordings", () => {
  test("a redirect chain: each hop a request and a history entry, newest first", async () => {
    const result = await run(
      har([
        harEntry({
          url: "http://shop.test/old",
          status: 301,
          redirectURL: "https://shop.test/new",
          responseHeaders: [
            ["Location", "https://shop.test/new"],
            ["Set-Cookie", "t=1"],
          ],
          content: { size: 0, mimeType: "", text: "" },
          time: 10,
        }),
        harEntry({ url: "https://shop.test/new", started: "2026-03-01T10:00:00.020Z", time: 30 }),
      ]),
    );
    expect(result.folders.map((folder) => folder.name)).toEqual(["shop.test"]);
    expect(result.requests.map((request) => request.url)).toEqual(["http://shop.test/old", "https://shop.test/new"]);
    expect(result.history.map((entry) => [entry.status, entry.at])).toEqual([
      [200, "2026-03-01T10:00:00.050Z"],
      [301, "2026-03-01T10:00:00.010Z"],
    ]);
    // Set-Cookie is a cookie too: it stays out unless cookies are chosen.
    expect(result.history[1]?.recorded?.headers).toEqual([{ name: "location", value: "https://shop.test/new" }]);
  });

  test("a base64 response stays base64; a 5 MB body is not kept in the history and is reported", async () => {
    const big = "x".repeat(5 * 1024 * 1024);
    const result = await run(
      har([
        harEntry({
          url: "https://img.test/a.png",
          content: { size: 4, mimeType: "image/png", text: "iVBO", encoding: "base64" },
        }),
        harEntry({ url: "https://img.test/big", content: { size: big.length, mimeType: "text/plain", text: big } }),
        harEntry({
          method: "POST",
          url: "https://img.test/up",
          postData: { mimeType: "text/plain", text: big.slice(0, 2_000_000) },
        }),
      ]),
    );
    const [png, large] = result.requests.map((request) =>
      result.history.find((entry) => entry.requestId === request.id),
    );
    expect(png?.recorded).toMatchObject({ body: "iVBO", encoding: "base64" });
    expect(large?.recorded).toMatchObject({ body: "", encoding: "utf-8" });
    expect(large?.sizeBytes).toBe(big.length);
    expect(result.failures).toEqual([
      { name: "POST /up", reason: "The body is too large." },
      { name: "1 response", reason: "The recorded response body is larger than 1 MB and is not kept." },
    ]);
  });

  test("the history keeps its bound: the newest 500 recorded responses come in", async () => {
    const entries = Array.from({ length: 520 }, (_, i) =>
      harEntry({ url: `https://h.test/${i}`, started: new Date(Date.UTC(2026, 0, 1, 0, 0, i)).toISOString(), time: 0 }),
    );
    const result = await run(har(entries, []));
    expect(result.requests).toHaveLength(520);
    expect(result.collections[0]?.name).toBe("Imported HAR");
    expect(result.history).toHaveLength(500);
    expect(result.history[0]?.snapshot.url).toBe("https://h.test/519");
    expect(result.history.at(-1)?.snapshot.url).toBe("https://h.test/20");
    expect(result.failures).toEqual([
      { name: "20 responses", reason: "The history keeps 500 entries, so the oldest recorded responses are not kept." },
    ]);
  });

  test("an entry without a request is reported; a HAR over the size limit is refused", async () => {
    const result = await run(har([{ response: {} }, harEntry()]));
    expect(result.failures).toEqual([{ name: "Item", reason: "This request could not be read." }]);
    expect(result.requests).toHaveLength(1);
    const oversized = har([harEntry({ content: { text: "y".repeat(10_485_760) } })]);
    expect(await refusal(oversized)).toEqual({
      message: "Import is larger than 10 MB.",
      status: 422,
      code: "validation_error",
    });
  });
});
