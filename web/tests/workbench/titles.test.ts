import { describe, expect, test } from "vitest";
import { blankDraft } from "../../src/workbench/drafts";
import { shownUrl } from "../../src/workbench/prepare";
import { draftTitle, labelBesideMethod } from "../../src/workbench/titles";
import { variable } from "./fixtures";

describe("draftTitle", () => {
  // An unsaved tab is called by its method and the path of its URL.
  test.each([
    ["", "New request"],
    ["https://api.test/users?page=2#top", "GET /users"],
    ["https://api.test/", "GET api.test"],
    ["https://api.test", "GET api.test"],
    ["{{baseUrl}}/users/:id", "GET /users/:id"],
    ["{{baseUrl}}", "GET {{baseUrl}}"],
    ["localhost:3000/health", "GET /health"],
    ["localhost:3000", "GET localhost:3000"],
  ])("%s", (url, title) => {
    expect(draftTitle({ method: "GET", url })).toBe(title);
  });

  test("the tab strip shows the path beside the method badge", () => {
    expect(labelBesideMethod("GET /users", "GET")).toBe("/users");
    expect(labelBesideMethod("List users", "GET")).toBe("List users");
  });
});

describe("shownUrl", () => {
  const environment = {
    variables: [variable("host", "h.test"), variable("token", "s3cr3t", { secret: true })],
  };

  test("fills variables and masks secrets, also an API key sent as a query parameter", () => {
    const draft = {
      ...blankDraft("c", 1),
      url: "https://{{host}}/a",
      params: [{ key: "t", value: "{{token}}", enabled: true }],
      auth: { type: "apikey", key: "key", value: "k3y", in: "query", hasValue: true, secretEdit: "keep" } as const,
    };
    const url = shownUrl(draft, [environment]);
    expect(url).toBe("https://h.test/a?t=••••&key=••••");
    expect(url).not.toMatch(/s3cr3t|k3y/);
  });

  test("a draft that cannot be prepared has none", () => {
    expect(shownUrl({ ...blankDraft("c", 1), url: "{{nope}}/a" }, [environment])).toBeNull();
  });
});
