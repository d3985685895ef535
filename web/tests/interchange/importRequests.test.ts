// How the importer reads one Postman request: URL, method, headers, body, authorisation and limits.
import { describe, expect, test } from "vitest";
import { resolveAuth } from "../../src/workbench/inheritedAuth";
import { collection, get, onlyRequest, run } from "./importHelpers";

describe("URLs", () => {
  test.each([
    ["https://h/x", "https://h/x", []],
    [
      "  https://h/x?a=1&b&&c=x+y%20z&d=%zz#frag  ",
      "https://h/x",
      [
        ["a", "1"],
        ["b", ""],
        ["c", "x y z"],
        ["d", "%zz"],
      ],
    ],
    [{ raw: "https://h/x?a=1", query: [{ key: "b", value: "2" }] }, "https://h/x", [["b", "2"]]],
    // Query lists hold text as the URL writes it; the rows hold it decoded.
    [
      {
        raw: "https://h/x?Author%20Name=a%2Bb",
        query: [
          { key: "Author%20Name", value: "a%2Bb+c" },
          { key: "t", value: "{{term}}" },
        ],
      },
      "https://h/x",
      [
        ["Author Name", "a+b c"],
        ["t", "{{term}}"],
      ],
    ],
    [{ raw: "https://h/x?a=1", query: [] }, "https://h/x", [["a", "1"]]],
    [{ protocol: "https", host: ["h", "x"], port: "8080", path: ["v1", "users"] }, "https://h.x:8080/v1/users", []],
    [{ host: "h.x", path: "/a/b", query: [{ key: "q", value: "1", disabled: true }] }, "h.x/a/b", [["q", "1"]]],
    [{ raw: "", host: ["h"] }, "h", []],
    [42, "", []],
  ])("%j", async (url, expected, query) => {
    const request = onlyRequest(await run(collection([{ name: "r", request: { url } }])));
    expect(request.url).toBe(expected);
    expect(request.params.map((row) => [row.key, row.value])).toEqual(query);
  });

  test("rows keep disabled marks and descriptions, cut to 1000", async () => {
    const query = [{ key: "q", value: "1", disabled: true, description: { content: "d".repeat(1500) } }];
    const [row] = onlyRequest(await run(collection([{ name: "r", request: { url: { raw: "h", query } } }]))).params;
    expect(row).toEqual({ key: "q", value: "1", enabled: false, description: "d".repeat(1000) });
  });

  test("a request given as a string is its URL", async () => {
    expect(onlyRequest(await run(collection([{ name: "r", request: "https://h/?a=b" }])))).toMatchObject({
      method: "GET",
      url: "https://h/",
      params: [{ key: "a", value: "b", enabled: true }],
    });
  });
});

describe("methods and headers", () => {
  test.each([
    ["get", "GET"],
    [" patch ", "PATCH"],
    ["", "GET"],
    [null, "GET"],
    ["PROPFIND", "PROPFIND"],
  ])("method %j imports as %j", async (method, expected) => {
    expect(onlyRequest(await run(collection([{ name: "r", request: { method, url: "h" } }]))).method).toBe(expected);
  });

  test.each([["M-SEARCH"], ["ABCDEFGHIJKLMNOPQ"], ["1GET"], [7]])("method %j fails", async (method) => {
    expect((await run(collection([{ name: "r", request: { method, url: "h" } }]))).failures).toEqual([
      { name: "r", reason: "Use an HTTP method such as GET or POST." },
    ]);
  });

  test("headers from objects and strings", async () => {
    const header = [
      { key: "A", value: "1" },
      " B : 2 ",
      ":nokey",
      "nocolon",
      5,
      { key: "C", value: 3, disabled: true },
    ];
    const request = onlyRequest(await run(collection([{ name: "r", request: { url: "h", header } }])));
    expect(request.headers).toEqual([
      { key: "A", value: "1", enabled: true },
      { key: "B", value: "2", enabled: true },
      { key: "C", value: "3", enabled: false },
    ]);
  });
});

describe("request limits", () => {
  const rows = (count: number, key = "k", value = "v") => Array.from({ length: count }, () => ({ key, value }));
  const requestWith = (request: Record<string, unknown>) =>
    collection([{ name: "r", request: { url: "h", ...request } }]);

  test.each([
    [{ url: "h".repeat(8193) }, "The URL is too long."],
    [{ body: { mode: "raw", raw: "b".repeat(1_048_577) } }, "The body is too large."],
    [{ url: { raw: "h", query: rows(51) } }, "This request has more than 50 query parameters."],
    [{ header: rows(51) }, "This request has more than 50 headers."],
    [{ url: { raw: "h", query: rows(1, "k".repeat(257)) } }, "A query parameter is too long."],
    [{ url: { raw: "h", query: rows(1, "k", "v".repeat(8193)) } }, "A query parameter is too long."],
    [{ header: rows(1, "k".repeat(257)) }, "A header is too long."],
    [{ header: rows(1, "k", "{{__zem_token}}") }, "Names starting with __zem_ are reserved."],
    [{ url: { raw: "h", query: rows(1, "{{ __zem_x }}") } }, "Names starting with __zem_ are reserved."],
    [{ url: "https://h/{{__ZEM_value}}" }, "Names starting with __zem_ are reserved."],
    [{ body: { mode: "raw", raw: "{{__zem_password}}" } }, "Names starting with __zem_ are reserved."],
    [{ auth: { type: "bearer", bearer: { token: "t".repeat(8193) } } }, "The auth secret is too long."],
    // The first breach in the checking order wins.
    [{ method: "bad method", url: "h".repeat(9000) }, "Use an HTTP method such as GET or POST."],
    [{ url: { raw: "h", query: rows(51) }, header: rows(51) }, "This request has more than 50 query parameters."],
  ])("%#: %s", async (request, reason) => {
    const result = await run(requestWith(request));
    expect(result.requests).toEqual([]);
    expect(result.failures).toEqual([{ name: "r", reason }]);
  });

  test.each([
    ["bearer", { type: "bearer", bearer: { token: "{{__zem_token}}" } }],
    [
      "basic",
      {
        type: "basic",
        basic: [
          { key: "username", value: "u" },
          { key: "password", value: "{{ __ZEM_password }}" },
        ],
      },
    ],
    ["API key", { type: "apikey", apikey: { key: "k", value: "{{__zem_value}}" } }],
  ])(
    "a %s secret the export left out: the request comes in without that auth, with a report line",
    async (_type, auth) => {
      const result = await run(requestWith({ auth, header: [{ key: "Authorization", value: "kept" }] }));
      expect(result.requests.map((request) => [request.auth, request.headers])).toEqual([
        [{ type: "none" }, [{ key: "Authorization", value: "kept", enabled: true }]],
      ]);
      expect(result.failures).toEqual([
        { name: "r", reason: "The auth secret was not exported, so the request comes in without auth." },
      ]);
    },
  );

  test("path variables come in from the URL's variables, held to the limits of query parameters", async () => {
    const variable = [
      { key: "id", value: "42", description: "user" },
      { key: "off", value: "x", disabled: true },
    ];
    expect(onlyRequest(await run(requestWith({ url: { raw: "{{base}}/users/:id", variable } }))).pathVariables).toEqual(
      [
        { key: "id", value: "42", enabled: true, description: "user" },
        { key: "off", value: "x", enabled: false },
      ],
    );
    expect(onlyRequest(await run(requestWith({ url: "{{base}}/users/:id" })))).not.toHaveProperty("pathVariables");
    const tooMany = await run(requestWith({ url: { raw: "h/:a", variable: rows(51) } }));
    expect(tooMany.failures).toEqual([{ name: "r", reason: "This request has more than 50 query parameters." }]);
  });

  test("values at the limits pass", async () => {
    const request = {
      url: "h".repeat(8192),
      header: rows(50, "k".repeat(256), "v".repeat(8192)),
      body: { mode: "raw", raw: "b".repeat(1_048_576) },
      auth: { type: "bearer", bearer: { token: "t".repeat(8192) } },
    };
    expect((await run(requestWith(request))).requests).toHaveLength(1);
  });
});

describe("bodies", () => {
  const withBody = (body: unknown) => collection([{ name: "r", request: { url: "h", body } }]);

  test.each([
    [undefined, { mode: "none", content: "" }],
    [{}, { mode: "none", content: "" }],
    [
      { mode: "raw", raw: "{}", options: { raw: { language: "JSON" } } },
      { mode: "json", content: "{}" },
    ],
    [
      { mode: "raw", raw: "x", options: { raw: { language: "text" } } },
      { mode: "raw", content: "x" },
    ],
    [
      { mode: "raw", raw: 5 },
      { mode: "raw", content: "" },
    ],
    [
      { mode: "urlencoded", urlencoded: [{ key: "a", value: "x y" }, { key: "b", value: "2", disabled: true }, 3] },
      {
        mode: "urlencoded",
        content: "a=x+y",
        rows: [
          { key: "a", value: "x y", enabled: true },
          { key: "b", value: "2", enabled: false },
        ],
      },
    ],
  ])("%j", async (body, expected) => {
    expect(onlyRequest(await run(withBody(body))).body).toEqual(expected);
  });

  test("form data: file fields are left out with a failure, text fields kept", async () => {
    const result = await run(
      withBody({
        mode: "formdata",
        formdata: [
          { key: "f", type: "FILE", src: "/x" },
          { key: "t", value: "1", contentType: "text/plain" },
          { key: "list", type: "file", src: ["/first", "/second"] },
          { key: "nopath", type: "file" },
        ],
      }),
    );
    expect(onlyRequest(result).body).toEqual({
      mode: "form",
      content: "t=1",
      rows: [
        { key: "f", value: "", enabled: true, type: "file", src: "/x" },
        { key: "t", value: "1", enabled: true, type: "text", contentType: "text/plain" },
        { key: "list", value: "", enabled: true, type: "file", src: "/first" },
      ],
    });
    expect(result.failures).toEqual([{ name: "r", reason: "file fields are not imported" }]);
  });

  test("a file body comes in as its path; without one it is reported", async () => {
    const result = await run(withBody({ mode: "file", file: { src: "/data/upload.bin" } }));
    expect(onlyRequest(result).body).toEqual({ mode: "file", content: "", src: "/data/upload.bin" });
    expect(result.failures).toEqual([]);
  });

  test("a file body without its path is not imported", async () => {
    const result = await run(withBody({ mode: "file" }));
    expect(onlyRequest(result).body).toEqual({ mode: "none", content: "" });
    expect(result.failures).toEqual([{ name: "r", reason: "This body mode is not imported." }]);
  });

  // Collections write the variables as text; some writers give an object instead.
  test.each<[string, unknown, string]>([
    ["variables as text", '{"id": 1}', '{"id": 1}'],
    ["variables as an object", { id: 1 }, '{\n  "id": 1\n}'],
    ["no variables", undefined, ""],
  ])("a graphql body keeps its query and %s", async (_name, variables, expected) => {
    const result = await run(withBody({ mode: "graphql", graphql: { query: "{ user(id: 1) { name } }", variables } }));
    expect(onlyRequest(result).body).toEqual({
      mode: "graphql",
      content: "{ user(id: 1) { name } }",
      graphql: { variables: expected, operationName: "" },
    });
    expect(result.failures).toEqual([]);
  });

  test("graphql variables count toward the body's size and reserved references", async () => {
    const big = await run(withBody({ mode: "graphql", graphql: { query: "{ a }", variables: "x".repeat(1_048_576) } }));
    expect(big.failures).toEqual([{ name: "r", reason: "The body is too large." }]);
    const reserved = await run(withBody({ mode: "graphql", graphql: { query: "{ a }", variables: "{{__zem_x}}" } }));
    expect(reserved.failures).toEqual([{ name: "r", reason: "Names starting with __zem_ are reserved." }]);
  });
});

describe("authorisation", () => {
  const set = { hasValue: true, secretEdit: "set" };

  test.each([
    [
      { type: "bearer", bearer: [{ key: "token", value: "t" }] },
      { type: "bearer", token: "t", ...set },
    ],
    [
      { type: "BEARER", bearer: { token: 5 } },
      { type: "bearer", token: "5", ...set },
    ],
    [
      { type: "basic", basic: { username: "u", password: "p" } },
      { type: "basic", username: "u", password: "p", ...set },
    ],
    [
      {
        type: "apikey",
        apikey: [
          { key: "key", value: "k" },
          { key: "value", value: "v" },
          { key: "in", value: "query" },
        ],
      },
      { type: "apikey", key: "k", value: "v", in: "query", ...set },
    ],
    [
      { type: "apikey", apikey: { key: "k", value: "v", in: "cookie" } },
      { type: "apikey", key: "k", value: "v", in: "header", ...set },
    ],
    [
      {
        type: "digest",
        digest: [
          { key: "username", value: "u" },
          { key: "password", value: "p" },
          { key: "realm", value: "r" },
        ],
      },
      { type: "digest", username: "u", password: "p", ...set },
    ],
    [
      { type: "ntlm", ntlm: { username: "u", password: "p", domain: "CORP", workstation: "w" } },
      { type: "ntlm", username: "u", password: "p", domain: "CORP", ...set },
    ],
    [
      { type: "awsv4", awsv4: { accessKey: "AK", secretKey: "SK", region: "eu-west-1", service: "s3" } },
      {
        type: "awsv4",
        accessKey: "AK",
        secretKey: { value: "SK", ...set },
        sessionToken: { value: "", hasValue: false, secretEdit: "set" },
        region: "eu-west-1",
        service: "s3",
      },
    ],
    [{ type: "bearer" }, { type: "bearer", token: "", ...set }],
    [{ type: "noauth" }, { type: "none" }],
    [{ type: "none" }, { type: "none" }],
    // No type, or none at all: the request takes its parent's.
    [{}, { type: "inherit" }],
    ["bearer", { type: "inherit" }],
    [{ type: "inherit" }, { type: "inherit" }],
  ])("%j", async (auth, expected) => {
    expect(onlyRequest(await run(collection([get("r", { auth })]))).auth).toEqual(expected);
  });

  test("OAuth 2.0 keeps its settings; a token saved with the file is sent until a new one is got", async () => {
    const auth = onlyRequest(
      await run(
        collection([
          get("r", {
            auth: {
              type: "oauth2",
              oauth2: [
                { key: "accessToken", value: "a" },
                { key: "grant_type", value: "password_credentials" },
                { key: "accessTokenUrl", value: "https://id.test/token" },
                { key: "clientId", value: "app" },
                { key: "clientSecret", value: "{{secret}}" },
                { key: "username", value: "ann" },
                { key: "password", value: "pw" },
                { key: "scope", value: "read" },
                { key: "client_authentication", value: "body" },
                { key: "addTokenTo", value: "queryParams" },
                {
                  key: "tokenRequestParams",
                  value: [
                    { key: "audience", value: "api", enabled: true },
                    { key: "off", value: "x", enabled: false },
                  ],
                },
              ],
            },
          }),
        ]),
      ),
    ).auth;
    expect(auth).toMatchObject({
      type: "oauth2",
      grantType: "password",
      tokenUrl: "https://id.test/token",
      clientId: "app",
      clientSecret: { value: "{{secret}}", ...set },
      username: "ann",
      userPassword: { value: "pw", ...set },
      scope: "read",
      clientAuth: "body",
      tokenIn: "query",
      headerPrefix: "Bearer",
      extraParams: [
        { key: "audience", value: "api", enabled: true },
        { key: "off", value: "x", enabled: false },
      ],
      accessToken: { value: "a", ...set },
      tokenType: "Bearer",
      expiresAt: null,
    });
  });

  test.each(["hawk", "oauth1", "edgegrid"])("%s cannot be mapped: a failure, and no authorisation", async (type) => {
    const result = await run(collection([get("r", { auth: { type, [type]: { token: "b" } } })]));
    expect(onlyRequest(result).auth).toEqual({ type: "none" });
    expect(result.failures).toEqual([{ name: "r", reason: "This auth type is not imported." }]);
  });

  test("inheritance from the collection and folders, stopped by noauth", async () => {
    const basic = { type: "basic", basic: { username: "u", password: "p" } };
    const result = await run(
      collection(
        [
          get("top"),
          {
            name: "f",
            auth: basic,
            item: [get("inherits"), get("stops", { auth: { type: "noauth" } }), { name: "g", item: [get("deep")] }],
          },
          { name: "h", auth: { type: "noauth" }, item: [get("none")] },
        ],
        { auth: { type: "bearer", bearer: { token: "c" } } },
      ),
    );
    // Kept where it was set, and resolved from there when sent.
    expect(result.collections[0]?.auth).toMatchObject({ type: "bearer", token: "c" });
    expect(result.folders.map((folder) => [folder.name, folder.auth?.type])).toEqual([
      ["f", "basic"],
      ["g", undefined],
      ["h", "none"],
    ]);
    expect(Object.fromEntries(result.requests.map((request) => [request.name, request.auth.type]))).toEqual({
      top: "inherit",
      inherits: "inherit",
      stops: "none",
      deep: "inherit",
      none: "inherit",
    });
    const sentWith = (name: string) => {
      const request = result.requests.find((candidate) => candidate.name === name);
      return request && resolveAuth(request.auth, request, result).auth.type;
    };
    expect(["top", "inherits", "stops", "deep", "none"].map(sentWith)).toEqual([
      "bearer",
      "basic",
      "none",
      "basic",
      "none",
    ]);
    expect(result.counts.secrets).toEqual(["Shop", "f"]);
  });

  test("rows carried by the authorisation are dropped", async () => {
    const bearer = await run(
      collection([
        get("r", {
          auth: { type: "bearer", bearer: { token: "t" } },
          header: [
            { key: "AUTHORIZATION", value: "x" },
            { key: "X", value: "y" },
          ],
        }),
      ]),
    );
    expect(onlyRequest(bearer).headers.map((row) => row.key)).toEqual(["X"]);
    const apikey = await run(
      collection([
        {
          name: "r",
          request: {
            url: { raw: "h?API_KEY=1&other=2" },
            header: [{ key: "api_key", value: "h" }],
            auth: { type: "apikey", apikey: { key: "api_key", value: "v", in: "query" } },
          },
        },
      ]),
    );
    const request = onlyRequest(apikey);
    expect(request.params.map((row) => row.key)).toEqual(["other"]);
    expect(request.headers.map((row) => row.key)).toEqual(["api_key"]);
  });
});
