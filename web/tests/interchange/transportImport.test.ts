// What a cURL command's transport options and a Postman item's
// protocolProfileBehavior become in the request's settings, and back.
import { describe, expect, test } from "vitest";
import { behaviorOfSettings, settingsOfBehavior } from "../../src/interchange/collection/postmanBehavior";
import { parseCurl } from "../../src/interchange/curl/parseCurl";
import { collection, onlyRequest, run } from "./importHelpers";

function settingsOf(command: string) {
  const result = parseCurl(command);
  if (!result.ok) throw new Error(result.message);
  return { settings: result.settings, ignored: result.ignored };
}

describe("cURL transport options", () => {
  test.each([
    ["curl -k https://h/", { verify: "off" }],
    ["curl --insecure https://h/", { verify: "off" }],
    ["curl --cacert /etc/ca.pem https://h/", { caFile: "/etc/ca.pem" }],
    [
      "curl --cert client.pem --key client.key https://h/",
      { clientCertificate: { type: "pem", certificateFile: "client.pem", keyFile: "client.key" } },
    ],
    [
      "curl -E 'client.p12:s3cret' --cert-type P12 https://h/",
      { clientCertificate: { type: "pkcs12", certificateFile: "client.p12", passphrase: "s3cret" } },
    ],
    [
      "curl --cert 'C:\\certs\\a.pem' https://h/",
      { clientCertificate: { type: "pem", certificateFile: "C:\\certs\\a.pem" } },
    ],
    [
      "curl --cert 'odd\\:name.pem:pw' https://h/",
      { clientCertificate: { type: "pem", certificateFile: "odd:name.pem", passphrase: "pw" } },
    ],
    ["curl -m 2.5 --connect-timeout 1 https://h/", { timeoutMs: 2500, connectTimeoutMs: 1000 }],
    ["curl --max-redirs 3 https://h/", { maxRedirects: 3 }],
    ["curl --max-redirs -1 https://h/", { maxRedirects: 1000 }],
    ["curl --http1.1 https://h/", { httpVersion: "1.1" }],
    ["curl --http2-prior-knowledge http://h/", { httpVersion: "2-prior-knowledge" }],
    ["curl https://h/", undefined],
  ])("%s", (command, expected) => {
    expect(settingsOf(command).settings).toEqual(expected);
  });

  test("an unreadable value is listed as ignored, not guessed", () => {
    const { settings, ignored } = settingsOf("curl -m soon --cert-type DER https://h/");
    expect(settings).toBeUndefined();
    expect(ignored).toEqual(["-m", "--cert-type"]);
  });
});

describe("Postman protocolProfileBehavior", () => {
  test.each([
    [{ strictSSL: false }, { verify: "off" }],
    [
      { followRedirects: false, maxRedirects: 2 },
      { followRedirects: "off", maxRedirects: 2 },
    ],
    [{ disableCookies: true }, { cookies: "off" }],
    [{ strictSSL: "no", maxRedirects: -1, disableBodyPruning: true }, undefined],
    ["strict", undefined],
  ])("%j", async (behavior, expected) => {
    const request = onlyRequest(
      await run(collection([{ name: "r", request: { url: "https://h/" }, protocolProfileBehavior: behavior }])),
    );
    expect(request.settings).toEqual(expected);
  });

  test("written back as it was read", () => {
    const behavior = { strictSSL: true, followRedirects: false, maxRedirects: 4, disableCookies: true };
    expect(behaviorOfSettings(settingsOfBehavior(behavior))).toEqual(behavior);
    expect(behaviorOfSettings({ httpVersion: "1.1" })).toBeUndefined();
  });
});
