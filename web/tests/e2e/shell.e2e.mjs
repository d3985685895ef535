// The page reaches the core through the bridge, and the content policy keeps
// it from reaching anything else.
import { expect, test } from "./harness.mjs";

test("the page calls the core and shows its answer", async ({ page, server, errors }) => {
  await page.goto(server.pageUrl);
  await page.getByTestId("web-app").filter({ hasText: "https://zembra.app" }).waitFor({ timeout: 10_000 });
  expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
});

test("the page cannot reach another origin, be framed or submit forms", async ({ page, server }) => {
  await page.goto(server.pageUrl);
  await page.getByTestId("web-app").filter({ hasText: "https://zembra.app" }).waitFor();
  const fetched = await page.evaluate(async () => {
    try {
      await fetch("http://127.0.0.2:9/");
      return "reached";
    } catch {
      return "blocked";
    }
  });
  expect(fetched === "blocked", `fetch to another origin: ${fetched}`);
  const response = await page.request.get(server.url);
  const policy = response.headers()["content-security-policy"] ?? "";
  expect(policy.includes("frame-ancestors 'none'"), policy);
  expect(policy.includes("form-action 'none'"), policy);
  const inlineRan = await page.evaluate(() => {
    const script = document.createElement("script");
    script.textContent = "window.__injected = true";
    document.body.append(script);
    return window.__injected === true;
  });
  expect(!inlineRan, "an injected inline script ran");
});
