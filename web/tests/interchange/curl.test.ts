import { describe, expect, test } from "vitest";
import { isCurlCommand, parseCurl, startsWithCurl } from "../../src/interchange/curl/parseCurl";
import { commandWords } from "../../src/interchange/curl/words";

function parsed(text: string) {
  const result = parseCurl(text);
  if (!result.ok) throw new Error(`expected a parse, got: ${result.message}`);
  return result;
}

const rows = (...pairs: [string, string][]) => pairs.map(([key, value]) => ({ key, value, enabled: true }));

describe("recognising a command", () => {
  test.each([
    ["curl https://h/", true],
    ["  CURL.EXE https://h/", true],
    ["'curl' https://h/", true],
    ['"curl.exe" x', true],
    ["curl", true],
    ["curly https://h/", false],
    ["", false],
    ["   ", false],
    ["https://h/ curl", false],
  ])("isCurlCommand(%j) is %s", (text, expected) => {
    expect(isCurlCommand(text)).toBe(expected);
  });

  test.each([
    ["curl https://h/", true],
    ["  Curl\thttps://h/", true],
    ["curl", false],
    ["curl.exe https://h/", false],
    ["curlx https://h/", false],
  ])("startsWithCurl(%j) is %s", (text, expected) => {
    expect(startsWithCurl(text)).toBe(expected);
  });
});

describe("splitting words", () => {
  test.each([
    ["curl a'b'c", ["curl", "abc"]],
    ["curl '' x", ["curl", "", "x"]],
    ['curl ""', ["curl", ""]],
    ["curl 'a\\b'", ["curl", "a\\b"]],
    ['curl "a\\"b"', ["curl", 'a"b']],
    ['curl "a\\nb"', ["curl", "a\\nb"]],
    ['curl "\\$x\\`\\\\"', ["curl", "$x`\\"]],
    ["curl a\\ b", ["curl", "a b"]],
    ["curl a\\'b", ["curl", "a'b"]],
    ["curl x\\", ["curl", "x"]],
    ["curl \\\n  -X \\\r\n  POST", ["curl", "-X", "POST"]],
    ["curl 'a\\\nb'", ["curl", "ab"]],
    ["curl\t-s\r\nx", ["curl", "-s", "x"]],
  ])("%j", (text, words) => {
    expect(commandWords(text)).toEqual(words);
  });

  test.each([["curl 'https://h/a"], ['curl "x'], ["curl 'a' \"b"]])("an open quote gives no words: %j", (text) => {
    expect(commandWords(text)).toBeNull();
  });
});

describe("failures", () => {
  test.each([
    ["", "This cURL command could not be parsed."],
    ["wget https://h/", "This cURL command could not be parsed."],
    ["curl 'https://h/a", "This cURL command could not be parsed."],
    ["curl", "This cURL command has no URL."],
    ["curl -s -k", "This cURL command has no URL."],
    ["curl '' https://h/", "This cURL command has no URL."],
    ["curl -X", "This cURL command has no URL."],
  ])("%j fails with %j", (text, message) => {
    expect(parseCurl(text)).toEqual({ ok: false, message });
  });
});

test.each([["CURL.EXE https://h/"], ["Curl https://h/"]])("the program name in any case: %j", (text) => {
  expect(parsed(text).url).toBe("https://h/");
});

describe("URL and query", () => {
  test("the query is split and kept as written, the fragment dropped", () => {
    const result = parsed("curl https://h/x?a=1&b&&c=%20#frag");
    expect(result.url).toBe("https://h/x");
    expect(result.params).toEqual(rows(["a", "1"], ["b", ""], ["c", "%20"]));
  });

  test.each([
    ["curl --url https://a/ https://b/", "https://a/"],
    ["curl --url=https://a/ https://b/", "https://a/"],
    ["curl https://a/ --url https://b/", "https://a/"],
    ["curl -F a=b https://h/", "a=b"],
    ["curl -H 'X: 1' -- https://h/", "https://h/"],
    ["curl https://h/#a?b=1", "https://h/"],
  ])("%j takes %j", (text, url) => {
    expect(parsed(text).url).toBe(url);
  });

  test("a trailing option without its value stops the walk and keeps what came before", () => {
    const result = parsed("curl https://h/ -H");
    expect(result.url).toBe("https://h/");
    expect(result.headers).toEqual([]);
  });

  test("a value that looks like an option is still the value", () => {
    expect(parsed("curl -H -k https://h/").headers).toEqual(rows(["-k", ""]));
  });
});

describe("method", () => {
  test.each([
    ["curl -XPOST https://h/", "POST"],
    ["curl --request=post https://h/", "POST"],
    ["curl -X put -X delete https://h/", "DELETE"],
    ["curl -I https://h/", "HEAD"],
    ["curl --head -d x https://h/", "HEAD"],
    ["curl -d x https://h/", "POST"],
    ["curl https://h/", "GET"],
    ["curl -X '' https://h/", "GET"],
    ["curl -I=1 https://h/", "GET"],
  ])("%j gives %s", (text, method) => {
    expect(parsed(text).method).toBe(method);
  });
});

describe("data", () => {
  test.each([
    ["curl -d a=1 -d b=2 https://h/", "POST", "urlencoded", "a=1&b=2"],
    ["curl --data-raw a=1 --data-raw b=2 https://h/", "POST", "raw", "a=1b=2"],
    ["curl -d a=1 --data-binary b=2 https://h/", "POST", "raw", "a=1b=2"],
    ["curl --json '[1,2]' https://h/", "POST", "json", "[1,2]"],
    ["curl -d '{\"a\":1}' -H 'content-type: application/json; charset=utf-8' https://h/", "POST", "json", '{"a":1}'],
    ["curl -d x -H 'Content-Type: application/vnd.api+json' https://h/", "POST", "json", "x"],
    ["curl -d x -H 'Content-Type: text/json' https://h/", "POST", "json", "x"],
    ["curl --data-raw x -H 'Content-Type: application/x-www-form-urlencoded' https://h/", "POST", "urlencoded", "x"],
    ["curl -d a=1 -H 'Content-Type: multipart/form-data; boundary=x' https://h/", "POST", "form", "a=1"],
    ["curl -d x -H 'Content-Type: text/plain' https://h/", "POST", "urlencoded", "x"],
    ["curl --data-raw x -H 'Content-Type: text/plain' https://h/", "POST", "raw", "x"],
    ["curl --data-urlencode 'q=a b&c' https://h/", "POST", "urlencoded", "q=a%20b%26c"],
    ["curl --data-urlencode 'a b=c=d' https://h/", "POST", "urlencoded", "a b=c%3Dd"],
    ["curl --data-urlencode 'ü ok' https://h/", "POST", "urlencoded", "%C3%BC%20ok"],
    ["curl -d @@x https://h/", "POST", "urlencoded", "@x"],
    ["curl -d= https://h/", "POST", "urlencoded", "="],
    ["curl --data= https://h/", "POST", "urlencoded", ""],
  ])("%j gives %s %s %j", (text, method, mode, content) => {
    const result = parsed(text);
    expect(result.method).toBe(method);
    expect(result.body).toEqual({ mode, content });
  });

  test("--json adds its two headers at the end unless present", () => {
    expect(parsed("curl --json 1 -H 'X: y' https://h/").headers).toEqual(
      rows(["X", "y"], ["Content-Type", "application/json"], ["Accept", "application/json"]),
    );
    expect(parsed("curl --json 1 -H 'accept: text/plain' https://h/").headers).toEqual(
      rows(["accept", "text/plain"], ["Content-Type", "application/json"]),
    );
  });

  test("-G moves the data into the query", () => {
    const result = parsed("curl -G -d q=x -d 'r=1&&s' https://h/s?a=0");
    expect(result.method).toBe("GET");
    expect(result.body).toEqual({ mode: "none", content: "" });
    expect(result.params).toEqual(rows(["a", "0"], ["q", "x"], ["r", "1"], ["s", ""]));
  });

  test.each([["curl -d @body.json https://h/"], ["curl -d a=1 --data-binary @f -d @g https://h/"]])(
    "a file read drops all data with one warning: %j",
    (text) => {
      const result = parsed(text);
      expect(result.body).toEqual({ mode: "none", content: "" });
      expect(result.method).toBe("GET");
      expect(result.warnings).toEqual(["file reads are not imported"]);
    },
  );
});

describe("headers and authorisation", () => {
  test.each([
    ["-H 'X-A:  1 : 2 '", [["X-A", "1 : 2"]]],
    ["-H ' NoColon '", [["NoColon", ""]]],
    ["-A agent/1", [["User-Agent", "agent/1"]]],
    ["--user-agent=a", [["User-Agent", "a"]]],
    ["-e https://r/", [["Referer", "https://r/"]]],
    ["-b 'a=1; b=2'", [["Cookie", "a=1; b=2"]]],
    ["-H 'Authorization: Digest abc'", [["Authorization", "Digest abc"]]],
  ] as [string, [string, string][]][])("%s", (option, expected) => {
    expect(parsed(`curl ${option} https://h/`).headers).toEqual(rows(...expected));
  });

  const basic = (username: string, password: string) => ({
    type: "basic",
    username,
    password,
    hasValue: true,
    secretEdit: "set",
  });
  const bearer = (token: string) => ({ type: "bearer", token, hasValue: true, secretEdit: "set" });

  test.each([
    ["-u alice", basic("alice", "")],
    ["-u alice:s:e:c", basic("alice", "s:e:c")],
    ["--user=:p", basic("", "p")],
    ["-H 'Authorization: Bearer  tok '", bearer("tok")],
    ["-H 'authorization: BEARER x'", bearer("x")],
    [`-H 'Authorization: Basic ${btoa("bob:pw:1")}'`, basic("bob", "pw:1")],
    ["-H 'Authorization: Basic not*base64'", basic("", "not*base64")],
    [`-H 'Authorization: basic ${btoa("nocolon")}'`, basic("", btoa("nocolon"))],
    ["-u alice -H 'Authorization: Bearer t'", basic("alice", "")],
    ["-H 'Authorization: Bearer a' -H 'Authorization: Bearer b'", bearer("a")],
    ["-H 'Authorization: Digest z' -H 'Authorization: Bearer b'", bearer("b")],
    ["-H 'Authorization: Other x'", { type: "none" }],
  ])("%s", (option, auth) => {
    const result = parsed(`curl ${option} https://h/`);
    expect(result.auth).toEqual(auth);
    if (auth.type !== "none") {
      expect(
        result.headers.filter(
          (header) => header.key.toLowerCase() === "authorization" && !/digest/i.test(header.value),
        ),
      ).toEqual([]);
    }
  });

  test("a bearer header and a basic decoded with bytes as characters", () => {
    expect(parsed(`curl -H 'Authorization: Basic ${btoa("\u00fc:p")}' https://h/`).auth).toMatchObject({
      username: "ü",
      password: "p",
    });
  });
});

describe("ignored options", () => {
  test.each([
    ["curl -k -L --proxy p:1 https://h/", ["-k", "-L", "--proxy"]],
    ["curl -b session.txt https://h/", ["-b"]],
    ["curl -k -k https://h/", ["-k", "-k"]],
    ["curl -xhttp://p:1 -m 5 --max-time=3 https://h/", ["-x", "-m", "--max-time"]],
    ["curl -s -S -v --compressed -sS -kL https://h/", []],
    ["curl --insecure=yes https://h/", []],
  ])("%j ignores %j", (text, ignored) => {
    const result = parsed(text);
    expect(result.ignored).toEqual(ignored);
    expect(result.url).toBe("https://h/");
  });

  test("an ignored option's value is not a URL candidate", () => {
    expect(parsed("curl --proxy http://p/ https://h/").url).toBe("https://h/");
  });
});

test("a multi-line command from a browser's developer tools", () => {
  const text = [
    "curl 'https://api.test/v1/items?page=2' \\",
    "  -H 'accept: application/json' \\",
    "  -H 'authorization: Bearer abc.def' \\",
    "  --data-raw '{\"name\":\"it'\\''s\"}' \\",
    "  --compressed",
  ].join("\r\n");
  expect(parseCurl(text)).toEqual({
    ok: true,
    method: "POST",
    url: "https://api.test/v1/items",
    params: rows(["page", "2"]),
    headers: rows(["accept", "application/json"]),
    body: { mode: "raw", content: '{"name":"it\'s"}' },
    auth: { type: "bearer", token: "abc.def", hasValue: true, secretEdit: "set" },
    ignored: [],
    warnings: [],
  });
});
