import { describe, expect, test } from "vitest";
import type { KeyValueRow } from "../../../src/model/documents";
import { SAVE_FAILED } from "../../../src/native/saveFile";
import { bodyBytes, downloadFileName, saveResponseBody } from "../../../src/views/viewer/download";
import { decodedBodyText, imageSource, mediaTypeOf, responseKind } from "../../../src/views/viewer/responseKind";

const headers = (contentType?: string): KeyValueRow[] =>
  contentType === undefined ? [] : [{ key: "content-type", value: contentType, enabled: true }];

describe("download file names", () => {
  test.each([
    ["application/json; charset=utf-8", "response.json"],
    ["application/problem+json", "response.json"],
    ["text/html", "response.html"],
    ["application/xml", "response.xml"],
    ["image/svg+xml", "response.xml"],
    ["image/png", "response.png"],
    ["image/jpeg; q=1", "response.jpeg"],
    ["image/", "response.bin"],
    ["Application/JSON", "response.txt"],
    ["application/octet-stream", "response.txt"],
    [undefined, "response.txt"],
  ])("%s saves as %s", (contentType, name) => expect(downloadFileName(contentType)).toBe(name));
});

describe("response kinds", () => {
  test.each([
    ["image/png", "base64", "image"],
    ["IMAGE/svg+xml; x", "utf-8", "image"],
    ["application/octet-stream", "base64", "binary"],
    [undefined, "base64", "binary"],
    ["application/json", "base64", "text"],
    ["text/plain", "base64", "text"],
    ["application/javascript", "base64", "text"],
    ["text/html; charset=utf-8", "utf-8", "html"],
    ["application/xhtml+xml", "utf-8", "html"],
    ["text/html", "base64", "html"],
    ["application/octet-stream", "utf-8", "text"],
    [undefined, "utf-8", "text"],
  ] as const)("%s in %s is %s", (contentType, encoding, kind) => {
    expect(responseKind({ headers: headers(contentType), encoding })).toBe(kind);
  });

  test("the media type comes from the first content-type in any letter case", () => {
    const rows: KeyValueRow[] = [
      { key: "x", value: "y", enabled: true },
      { key: "Content-Type", value: " Text/HTML ; charset=x", enabled: true },
      { key: "content-type", value: "image/png", enabled: true },
    ];
    expect(mediaTypeOf(rows)).toBe("text/html");
  });

  test.each([
    ["text as held", { body: "héllo", encoding: "utf-8" }, "héllo"],
    ["base64 decoded as UTF-8", { body: btoa("h\xc3\xa9"), encoding: "base64" }, "hé"],
    ["invalid UTF-8 replaced", { body: btoa("a\xff"), encoding: "base64" }, "a\ufffd"],
    ["undecodable base64 is empty", { body: "***", encoding: "base64" }, ""],
  ] as const)("preview text: %s", (_, response, text) => expect(decodedBodyText(response)).toBe(text));

  test("image sources are data addresses", () => {
    expect(imageSource({ body: "AAAA", encoding: "base64", headers: headers("image/png") })).toBe(
      "data:image/png;base64,AAAA",
    );
    expect(imageSource({ body: "<svg a='1'/>", encoding: "utf-8", headers: headers("image/svg+xml") })).toBe(
      "data:image/svg+xml;charset=utf-8,%3Csvg%20a%3D'1'%2F%3E",
    );
  });
});

/** A body the core does not keep never reaches SaveBody. */
const noSaveBody = () => Promise.reject(new Error("SaveBody was called for a body held in the page"));

describe("saving the body", () => {
  test("text bodies are saved as UTF-8 and base64 bodies as their bytes", () => {
    expect([...(bodyBytes({ body: "é", encoding: "utf-8" }) ?? [])]).toEqual([0xc3, 0xa9]);
    expect([...(bodyBytes({ body: "AAE=", encoding: "base64" }) ?? [])]).toEqual([0, 1]);
  });

  test("the save call gets the proposed name and the base64 text", async () => {
    const calls: string[][] = [];
    const outcome = await saveResponseBody(
      { body: "{}", encoding: "utf-8", headers: headers("application/json") },
      (n, b) => {
        calls.push([n, b]);
        return Promise.resolve(true);
      },
      noSaveBody,
    );
    expect(calls).toEqual([["response.json", "e30="]]);
    expect(outcome).toEqual({ saved: true });
  });

  test("a body the core keeps is saved by the core: the page sends only its id and the name", async () => {
    const calls: string[][] = [];
    const outcome = await saveResponseBody(
      { body: "", encoding: "utf-8", headers: headers("application/json"), bodyId: "tab_1#3" },
      () => Promise.reject(new Error("SaveFile was called for a kept body")),
      (id, name) => {
        calls.push([id, name]);
        return Promise.resolve(true);
      },
    );
    expect(calls).toEqual([["tab_1#3", "response.json"]]);
    expect(outcome).toEqual({ saved: true });
  });

  test.each([
    ["a cancelled panel is no failure", () => Promise.resolve(false), { saved: false }],
    [
      "a failure with a message",
      () => Promise.reject(new Error("open the save dialog: no display")),
      { saved: false, error: "open the save dialog: no display" },
    ],
    ["a failure without one", () => Promise.reject(new Error("")), { saved: false, error: SAVE_FAILED }],
  ])("%s", async (_, save, outcome) => {
    expect(await saveResponseBody({ body: "x", encoding: "utf-8", headers: [] }, save, noSaveBody)).toEqual(outcome);
    const kept = { body: "", encoding: "utf-8" as const, headers: [], bodyId: "tab_1#1" };
    expect(await saveResponseBody(kept, () => Promise.resolve(true), save)).toEqual(outcome);
  });

  test("an undecodable base64 body is not saved", async () => {
    expect(
      await saveResponseBody({ body: "***", encoding: "base64", headers: [] }, () => Promise.resolve(true), noSaveBody),
    ).toEqual({
      saved: false,
      error: SAVE_FAILED,
    });
  });
});
