// The page reaches the core through the bridge, and the content policy keeps
// it from reaching anything else.
import { expect, test } from "./harness.mjs";

/** Waits for the request editor, then asks the core for the web application's address over the bridge. */
async function webAppAnswer(page, server) {
  await page.getByTestId("request-editor").waitFor({ timeout: 10_000 });
  return page.evaluate(async (token) => {
    const reply = await fetch("/__bridge/call", {
      method: "POST",
      headers: { "Content-Type": "application/json", "X-Zembra-Token": token },
      body: JSON.stringify({ id: "w", method: "main.App.WebApp", args: [] }),
    });
    return (await reply.json()).result;
  }, server.token);
}

test("the page calls the core and shows its answer", async ({ page, server, errors }) => {
  await page.goto(server.pageUrl);
  const answer = await webAppAnswer(page, server);
  expect(answer === "https://zembra.app", `WebApp answered ${answer}`);
  expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
});

test("the page cannot reach another origin, be framed or submit forms", async ({ page, server }) => {
  await page.goto(server.pageUrl);
  await webAppAnswer(page, server);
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
