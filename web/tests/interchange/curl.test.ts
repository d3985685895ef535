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
    // bash's $'…' strings, as "Copy as cURL (bash)" writes a body with a quote or a line break
    ["curl $'it\\'s\\na\\tb'", ["curl", "it's\na\tb"]],
    ["curl $'\\x41\\101\\u00e9\\xc3\\xa9\\U0001F600'", ["curl", "AAéé😀"]],
    ["curl a$'b'c $''", ["curl", "abc", ""]],
    ["curl $'\\q\\\\'", ["curl", "\\q\\"]],
    // cmd, as "Copy as cURL (cmd)" writes it: carets escape, a caret at the line end continues
    [
      'curl ^"https://h/a?x=1^&y=2^" ^\r\n  -H ^"Accept: */*^" ^\n  --data-raw ^"^{^\\^"a^\\^":1^}^"',
      ["curl", "https://h/a?x=1&y=2", "-H", "Accept: */*", "--data-raw", '{"a":1}'],
    ],
    ['curl.exe "a b" ^\n c\\d "e""f"', ["curl.exe", "a b", "c\\d", 'e"f']],
    // PowerShell: a backtick at the line end continues, backticks escape, quotes double up
    [
      'curl.exe -H \'it\'\'s\' `\n  -d "a`"b""c`n" `\r\n  https://h/',
      ["curl.exe", "-H", "it's", "-d", 'a"b"c\n', "https://h/"],
    ],
  ])("%j", (text, words) => {
    expect(commandWords(text)).toEqual(words);
  });

  test.each([["curl 'https://h/a"], ['curl "x'], ["curl 'a' \"b"], ["curl $'a"], ["curl `\n 'x"]])(
    "an open quote gives no words: %j",
    (text) => {
      expect(commandWords(text)).toBeNull();
    },
  );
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
  test("query rows hold decoded text, a plus read as a space", () => {
    const result = parsed("curl 'https://h/r?q=%E2%9C%93&sig=a%2Bb%3D&b=c+d#frag'");
    expect(result.url).toBe("https://h/r");
    expect(result.params).toEqual(rows(["q", "✓"], ["sig", "a+b="], ["b", "c d"]));
  });

  // Rows are encoded once when sent; a query they would not give back byte for byte stays in the URL as written.
  test.each([
    ["curl 'https://h/x?a=1&b&&c=%20#frag'", "https://h/x?a=1&b&&c=%20"],
    ["curl 'https://h/x?pretty'", "https://h/x?pretty"],
    ["curl -g 'https://h/x?f[a]=1&t=a,b'", "https://h/x?f[a]=1&t=a,b"],
    ["curl 'https://h/x?k=%7e'", "https://h/x?k=%7e"],
    ["curl 'https://h/x?'", "https://h/x?"],
  ])("%j keeps its query in the URL", (text, url) => {
    const result = parsed(text);
    expect(result.url).toBe(url);
    expect(result.params).toEqual([]);
  });

  test.each([
    ["curl --url https://a/ https://b/", "https://a/"],
    ["curl --url=https://a/ https://b/", "https://a/"],
    ["curl https://a/ --url https://b/", "https://a/"],
    ["curl -F a=b https://h/", "https://h/"],
    ["curl -sSo out https://h/", "https://h/"],
    ["curl -sX POST https://h/", "https://h/"],
    ["curl -w '%{http_code}' -Y 3000 -T f https://h/", "https://h/"],
    ["curl --oauth2-bearer T https://h/", "https://h/"],
    ["curl --expand-data x https://h/", "https://h/"],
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
    expect(parsed("curl -H -k: https://h/").headers).toEqual([]);
    expect(parsed("curl -A -k https://h/").headers).toEqual(rows(["User-Agent", "-k"]));
  });

  test.each([
    ["curl -G --data-urlencode 'q=hello world' https://h/s", "https://h/s", rows(["q", "hello world"])],
    ["curl --url-query 'q=a b' https://h/s?x=1", "https://h/s", rows(["x", "1"], ["q", "a b"])],
    ["curl --url-query '+q=a%2B' https://h/s", "https://h/s", rows(["q", "a+"])],
    ["curl -G -d 'q=a#b' https://h/s", "https://h/s", rows(["q", "a"])],
    ["curl -G -d 'q=a b' https://h/s", "https://h/s?q=a b", []],
  ])("%j goes to the query as curl sends it", (text, url, params) => {
    const result = parsed(text);
    expect([result.url, result.params]).toEqual([url, params]);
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
    ["curl -sSXPOST https://h/", "POST"],
    ["curl -F a=b https://h/", "POST"],
    ["curl -T f https://h/", "PUT"],
    ["curl -d @f https://h/", "POST"],
  ])("%j gives %s", (text, method) => {
    expect(parsed(text).method).toBe(method);
  });
});

describe("data", () => {
  // A body goes out as curl sends it: form rows only where they give back the same bytes, raw text otherwise.
  test.each([
    ["curl -d a=1 -d b=2 https://h/", "POST", "urlencoded", "a=1&b=2"],
    ["curl --data-raw a=1 --data-raw b=2 https://h/", "POST", "urlencoded", "a=1&b=2"],
    ["curl -d a=1 --data-binary b=2 --data-raw x https://h/", "POST", "raw", "a=1&b=2&x"],
    ["curl -d 'a=hello world' https://h/", "POST", "raw", "a=hello world"],
    ["curl -d '{\"a\":1}' https://h/", "POST", "raw", '{"a":1}'],
    ["curl -d hello https://h/", "POST", "raw", "hello"],
    ["curl --json '[1,2]' https://h/", "POST", "json", "[1,2]"],
    ["curl --json '{\"a\":1}' --json '[2]' -d x https://h/", "POST", "json", '{"a":1}[2]&x'],
    ["curl -d '{\"a\":1}' -H 'content-type: application/json; charset=utf-8' https://h/", "POST", "json", '{"a":1}'],
    ["curl -d x -H 'Content-Type: application/vnd.api+json' https://h/", "POST", "json", "x"],
    ["curl -d x -H 'Content-Type: text/json' https://h/", "POST", "json", "x"],
    [
      "curl --data-raw a=1 -H 'Content-Type: application/x-www-form-urlencoded' https://h/",
      "POST",
      "urlencoded",
      "a=1",
    ],
    ["curl -d a=1 -H 'Content-Type: multipart/form-data; boundary=x' https://h/", "POST", "form", "a=1"],
    ["curl -d x -H 'Content-Type: text/plain' https://h/", "POST", "raw", "x"],
    ["curl -d a=1 -H 'Content-Type:' https://h/", "POST", "raw", "a=1"],
    ["curl --data-urlencode 'q=a b&c' https://h/", "POST", "urlencoded", "q=a+b%26c"],
    ["curl --data-urlencode 'a b=c=d' https://h/", "POST", "raw", "a b=c%3Dd"],
    ["curl --data-urlencode 'ü ok' --data-urlencode '=x y' https://h/", "POST", "raw", "%C3%BC+ok&x+y"],
    ["curl --data-urlencode 'r={x}' https://h/", "POST", "raw", "r=%7Bx%7D"],
    ["curl --data-raw @x https://h/", "POST", "raw", "@x"],
    ["curl -d= https://h/", "POST", "urlencoded", "="],
    ["curl --data= https://h/", "POST", "urlencoded", ""],
  ])("%j gives %s %s %j", (text, method, mode, content) => {
    const result = parsed(text);
    expect(result.method).toBe(method);
    expect(result.body).toEqual({ mode, content });
  });

  test("raw text that curl would label as a form keeps that label as a header row", () => {
    expect(parsed("curl -d hello https://h/").headers).toEqual(
      rows(["Content-Type", "application/x-www-form-urlencoded"]),
    );
    expect(parsed("curl -d a=1 https://h/").headers).toEqual([]);
    expect(parsed("curl -d a=1 -H 'Content-Type:' https://h/").headers).toEqual([]);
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
    const result = parsed("curl -G -d q=x -d 'r=1' -d s https://h/s?a=0");
    expect(result.method).toBe("GET");
    expect(result.body).toEqual({ mode: "none", content: "" });
    expect([result.url, result.params]).toEqual(["https://h/s?a=0&q=x&r=1&s", []]);
    expect(parsed("curl -G -d q=x -d r=1 https://h/s?a=0").params).toEqual(rows(["a", "0"], ["q", "x"], ["r", "1"]));
  });

  // [command, the file sent as the body, the type it is labelled with]
  test.each([
    ["curl -d @body.json https://h/", "body.json", "application/x-www-form-urlencoded"],
    ["curl --data-binary '@/data/a b.bin' https://h/", "/data/a b.bin", "application/x-www-form-urlencoded"],
    ["curl --json @body.json https://h/", "body.json", "application/json"],
    ["curl -d @@x https://h/", "@x", "application/x-www-form-urlencoded"],
    ["curl -H 'Content-Type: image/png' -d @p.png https://h/", "p.png", "image/png"],
  ])("one file named as the data is the body, as curl sends it: %j", (text, src, type) => {
    const result = parsed(text);
    expect(result.body).toEqual({ mode: "file", content: "", src });
    expect(result.method).toBe("POST");
    expect(result.headers.filter((row) => row.key.toLowerCase() === "content-type").map((row) => row.value)).toEqual([
      type,
    ]);
    expect(result.warnings).toEqual([]);
  });

  test.each([
    [
      "curl -F a=b -F 'c=@/f/x.png;type=image/png' --form-string 'd=@not;a file' https://h/",
      [
        { key: "a", value: "b", enabled: true, type: "text" },
        { key: "c", value: "", enabled: true, type: "file", src: "/f/x.png", contentType: "image/png" },
        { key: "d", value: "@not;a file", enabled: true, type: "text" },
      ],
    ],
    [
      "curl -F 'f=@\"/a;b,c.txt\";filename=x' -F 't=\"x;y\";type=text/plain' https://h/",
      [
        { key: "f", value: "", enabled: true, type: "file", src: "/a;b,c.txt" },
        { key: "t", value: "x;y", enabled: true, type: "text", contentType: "text/plain" },
      ],
    ],
  ])("-F fields become form rows, files by their path: %j", (text, rows) => {
    const result = parsed(text);
    expect(result.method).toBe("POST");
    expect(result.body.mode).toBe("form");
    expect(result.body.rows).toEqual(rows);
    expect(result.warnings).toEqual([]);
  });

  test("-T sends a file with PUT", () => {
    expect(parsed("curl -T /up/load.bin https://h/")).toMatchObject({
      method: "PUT",
      body: { mode: "file", content: "", src: "/up/load.bin" },
      warnings: [],
    });
  });

  test.each([
    ["curl -d a=1 --data-binary @f -d @g https://h/", "urlencoded"],
    ["curl --data-urlencode name@f https://h/", "urlencoded"],
    ["curl -d @- https://h/", "urlencoded"],
  ])(
    "a file read mixed with other data is warned about once and leaves an empty body of its kind: %j",
    (text, mode) => {
      const result = parsed(text);
      expect(result.body).toEqual({ mode, content: "" });
      expect(result.method).toBe("POST");
      expect(result.warnings).toEqual(["file reads are not imported"]);
    },
  );

  test.each([
    ["curl -F novalue https://h/", ["form fields (-F) that do not read as fields are not imported"]],
    ["curl -F 'c=<f' https://h/", ["file reads are not imported"]],
    ["curl -T - https://h/", ["file reads are not imported"]],
    ["curl -H @headers.txt https://h/", ["file reads are not imported"]],
  ])("%j is warned about, not dropped in silence", (text, warnings) => {
    expect(parsed(text).warnings).toEqual(warnings);
  });
});

describe("headers and authorisation", () => {
  test.each([
    ["-H 'X-A:  1 : 2 '", [["X-A", "1 : 2"]]],
    ["-H ' NoColon '", []],
    ["-H 'X-Empty;'", [["X-Empty", ""]]],
    ["-H 'X-Gone:' -H 'X-Gone2:   '", []],
    ["-b a=1 -b 'b=2; c=3'", [["Cookie", "a=1;b=2; c=3"]]],
    ["-e 'https://r/;auto'", [["Referer", "https://r/"]]],
    ["-r 0-99", [["Range", "bytes=0-99"]]],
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
    ["-u KEY:", basic("KEY", "")],
    ["--oauth2-bearer T", bearer("T")],
    ["-u alice -H 'Authorization: Bearer t'", bearer("t")],
    ["-u alice -H 'Authorization: Digest z'", basic("alice", "")],
    ["-H 'Authorization: Bearer a' -H 'Authorization: Bearer b'", bearer("a")],
    ["-H 'Authorization: Digest z' -H 'Authorization: Bearer b'", bearer("b")],
    ["-H 'Authorization: Other x'", { type: "none" }],
    // The scheme -u goes out with: the last one named wins.
    ["--digest -u alice:pw", { type: "digest", username: "alice", password: "pw", hasValue: true, secretEdit: "set" }],
    ["--digest --basic -u alice:pw", basic("alice", "pw")],
    [
      "--ntlm -u 'CORP\\alice:pw'",
      { type: "ntlm", username: "alice", password: "pw", domain: "CORP", hasValue: true, secretEdit: "set" },
    ],
    [
      "--ntlm -u alice:pw",
      { type: "ntlm", username: "alice", password: "pw", domain: "", hasValue: true, secretEdit: "set" },
    ],
    [
      "--aws-sigv4 aws:amz:eu-west-1:execute-api -u AK:SK -H 'X-Amz-Security-Token: tok'",
      {
        type: "awsv4",
        accessKey: "AK",
        secretKey: { value: "SK", hasValue: true, secretEdit: "set" },
        sessionToken: { value: "tok", hasValue: true, secretEdit: "set" },
        region: "eu-west-1",
        service: "execute-api",
      },
    ],
  ])("%s", (option, auth) => {
    const result = parsed(`curl ${option} https://h/`);
    expect(result.auth).toEqual(auth);
    expect(result.ignored).toEqual([]);
    // A session token is part of the signature, not a header of its own.
    expect(result.headers.some((header) => header.key.toLowerCase() === "x-amz-security-token")).toBe(false);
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
    ["curl -j -L --proxy p:1 https://h/", ["-j", "-L", "--proxy"]],
    ["curl -b session.txt https://h/", ["-b"]],
    ["curl -j -j https://h/", ["-j", "-j"]],
    ["curl -xhttp://p:1 -Y 5 --speed-limit=3 https://h/", ["-x", "-Y", "--speed-limit"]],
    ["curl -s -S -v --compressed -sS https://h/", []],
    ["curl -sSjL https://h/", ["-j", "-L"]],
    ["curl -sSo /dev/null -w '%{http_code}' --retry 3 --negotiate https://h/", ["-o", "-w", "--retry", "--negotiate"]],
    ["curl --no-progress-meter --no-verbose --ca-native https://h/", []],
    ["curl --insecure=yes https://h/", []],
    ["curl -sZq9 https://h/", []],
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
    headers: rows(["accept", "application/json"], ["Content-Type", "application/x-www-form-urlencoded"]),
    body: { mode: "raw", content: '{"name":"it\'s"}' },
    auth: { type: "bearer", token: "abc.def", hasValue: true, secretEdit: "set" },
    ignored: [],
    warnings: [],
  });
});
