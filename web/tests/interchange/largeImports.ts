// Large documents for the import benchmarks and the dialog journey: an API
// description with 2,000 operations and a recording with 2,000 entries.
import { dump } from "js-yaml";

const METHODS = ["get", "post", "put", "delete"] as const;

export function largeOpenApi(): Record<string, unknown> {
  const schemas: Record<string, unknown> = {};
  for (let i = 0; i < 50; i += 1) {
    schemas[`Item${i}`] = {
      type: "object",
      required: ["id", "name"],
      properties: {
        id: { type: "integer", example: i },
        name: { type: "string" },
        created: { type: "string", format: "date-time" },
        tags: { type: "array", items: { type: "string" } },
        owner: { $ref: `#/components/schemas/Item${(i + 1) % 50}` },
        kind: { oneOf: [{ type: "string", enum: ["a", "b"] }, { type: "integer" }] },
      },
    };
  }
  const paths: Record<string, unknown> = {};
  for (let p = 0; p < 500; p += 1) {
    const item: Record<string, unknown> = {
      parameters: [{ name: "itemId", in: "path", required: true, schema: { type: "integer", example: p } }],
    };
    for (const method of METHODS) {
      item[method] = {
        tags: [`area${p % 20}`],
        summary: `${method} item ${p}`,
        operationId: `${method}Item${p}`,
        description: "Reads or changes one item of the area.",
        parameters: [
          { name: "page", in: "query", schema: { type: "integer", default: 1 } },
          { name: "X-Trace", in: "header", required: true, schema: { type: "string", example: "t" } },
        ],
        ...(method === "get" || method === "delete"
          ? {}
          : {
              requestBody: {
                content: { "application/json": { schema: { $ref: `#/components/schemas/Item${p % 50}` } } },
              },
            }),
        responses: { "200": { description: "ok" } },
      };
    }
    paths[`/areas/${p % 20}/items${p}/{itemId}`] = item;
  }
  return {
    openapi: "3.0.3",
    info: { title: "Large API", version: "1" },
    servers: [{ url: "https://{env}.api.test/v1", variables: { env: { default: "live" } } }],
    security: [{ bearer: [] }],
    paths,
    components: { schemas, securitySchemes: { bearer: { type: "http", scheme: "bearer" } } },
  };
}

export const largeOpenApiJson = (): string => JSON.stringify(largeOpenApi());
export const largeOpenApiYaml = (): string => dump(largeOpenApi());

export function largeHar(): string {
  const body = JSON.stringify({ items: Array.from({ length: 12 }, (_, i) => ({ id: i, name: `item ${i}` })) });
  const entries = Array.from({ length: 2000 }, (_, i) => ({
    startedDateTime: new Date(Date.UTC(2026, 2, 1, 10, 0, 0, i * 40)).toISOString(),
    time: 35.2,
    request: {
      method: i % 3 === 0 ? "POST" : "GET",
      url: `https://host${i % 12}.shop.test/api/items/${i}?page=${i % 7}&sort=name`,
      httpVersion: "HTTP/2",
      headers: [
        { name: ":authority", value: `host${i % 12}.shop.test` },
        { name: "accept", value: "application/json" },
        { name: "user-agent", value: "Mozilla/5.0 (X11; Linux x86_64)" },
        { name: "cookie", value: "sid=abc; theme=dark" },
      ],
      queryString: [],
      cookies: [],
      headersSize: -1,
      bodySize: 0,
      ...(i % 3 === 0 ? { postData: { mimeType: "application/json", text: '{"q":"find","n":10}' } } : {}),
    },
    response: {
      status: 200,
      statusText: "",
      httpVersion: "HTTP/2",
      headers: [
        { name: "content-type", value: "application/json" },
        { name: "cache-control", value: "no-store" },
      ],
      cookies: [],
      content: { size: body.length, mimeType: "application/json", text: body },
      redirectURL: "",
      headersSize: -1,
      bodySize: body.length,
    },
    cache: {},
    timings: { blocked: 0.5, dns: 1, connect: 10, ssl: 6, send: 0.1, wait: 20, receive: 3.6 },
  }));
  return JSON.stringify({ log: { version: "1.2", creator: { name: "bench", version: "1" }, pages: [], entries } });
}
