// The transport record a send carries: the request's own choices over the
// workspace's settings, and the stored settings read back with bad members
// replaced by the defaults.
import { describe, expect, test } from "vitest";
import { DEFAULT_TRANSPORT, transportSettingsOf } from "../../src/model/transport";
import { parseCount } from "../../src/views/editor/SettingsEditor";
import { transportRecordOf } from "../../src/workbench/transport";

const workspace = {
  ...DEFAULT_TRANSPORT,
  verify: false,
  cookies: false,
  proxy: { mode: "custom" as const, url: "http://proxy:3128", username: "u", password: "p", bypass: "" },
  caCertificates: [{ id: "ca", name: "ca.pem", pem: "-----BEGIN CERTIFICATE-----" }],
  clientCertificates: [
    {
      id: "c",
      host: "api.test",
      port: "",
      kind: "pem" as const,
      certificate: "CERT",
      certificateName: "c.pem",
      key: "KEY",
      keyName: "c.key",
      pkcs12: "",
      pkcs12Name: "",
      passphrase: "",
    },
  ],
};

describe("a request's settings over the workspace's", () => {
  test("nothing of its own: the workspace's, with its CAs and certificates", () => {
    const record = transportRecordOf(undefined, workspace, "https://api.test/x");
    expect(record).toMatchObject({ verify: false, cookies: false, followRedirects: true, maxRedirects: 10 });
    expect(record.proxy.url).toBe("http://proxy:3128");
    expect(record.caCertificates).toEqual([{ pem: "-----BEGIN CERTIFICATE-----" }]);
    expect(record.clientCertificates).toEqual([
      { host: "api.test", passphrase: "", certificate: { pem: "CERT" }, key: { pem: "KEY" } },
    ]);
  });

  test("its own choices win, and its certificate files come first for its host", () => {
    const record = transportRecordOf(
      {
        verify: "on",
        cookies: "on",
        followRedirects: "off",
        timeoutMs: 0,
        httpVersion: "2-prior-knowledge",
        proxy: "none",
        caFile: " /etc/extra.pem ",
        clientCertificate: { type: "pkcs12", certificateFile: "me.p12", passphrase: "pw" },
      },
      workspace,
      "https://[::1]:8443/",
    );
    expect(record).toMatchObject({
      verify: true,
      cookies: true,
      followRedirects: false,
      timeoutMs: 0,
      httpVersion: "2-prior-knowledge",
    });
    expect(record.proxy.mode).toBe("none");
    expect(record.caCertificates.at(-1)).toEqual({ file: "/etc/extra.pem" });
    expect(record.clientCertificates[0]).toEqual({ host: "::1", passphrase: "pw", pkcs12: { file: "me.p12" } });
  });
});

describe("stored settings", () => {
  test.each([
    [null, DEFAULT_TRANSPORT],
    ["text", DEFAULT_TRANSPORT],
    [
      { verify: "no", timeoutMs: -1, maxRedirects: 5000, proxy: { mode: "socks" }, caCertificates: [{ pem: "" }, 3] },
      DEFAULT_TRANSPORT,
    ],
    [{ streamedLimitMb: 2 ** 21 }, DEFAULT_TRANSPORT],
    [{ streamedLimitMb: 1.5 }, DEFAULT_TRANSPORT],
    [{ streamedLimitMb: 0 }, { ...DEFAULT_TRANSPORT, streamedLimitMb: 1 }],
    [{ streamedLimitMb: 60 }, { ...DEFAULT_TRANSPORT, streamedLimitMb: 60 }],
  ])("%j reads as the defaults where it cannot be read", (stored, expected) => {
    expect(transportSettingsOf(stored)).toEqual(expected);
  });
});

describe("a count typed in the settings", () => {
  test.each([
    ["", 100, undefined],
    [" 7 ", 100, 7],
    ["0", 100, 0],
    ["101", 100, null],
    ["-1", 100, null],
    ["1.5", 100, null],
    ["ten", 100, null],
  ])("%j (at most %d) reads as %j", (text, most, expected) => {
    expect(parseCount(text, most)).toBe(expected);
  });
});
