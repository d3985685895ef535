// The application frame against the real core: the start and failure screens,
// the wide and narrow layouts, the title, the global keys and the appearance.
import { existsSync, rmSync } from "node:fs";
import { join } from "node:path";
import { expect, test } from "./harness.mjs";
import { openApp } from "./sidebarSupport.mjs";

const SHOTS = new URL("./screenshots/", import.meta.url).pathname;
const workbench = (page) => page.getByRole("navigation", { name: "Modes" });
const frameTab = (page, name) => page.getByTestId("frame-tab").filter({ hasText: name });

async function bridge(page, method, args) {
  return page.evaluate(
    async ({ method, args }) => {
      const token = new URLSearchParams(location.hash.slice(1)).get("token");
      const response = await fetch("/__bridge/call", {
        method: "POST",
        headers: { "content-type": "application/json", "X-Zembra-Token": token },
        body: JSON.stringify({ id: `frame-${method}-${Math.random()}`, method: `main.App.${method}`, args }),
      });
      return response.json();
    },
    { method, args },
  );
}

/** Waits until the save queue has written what the page shows. */
async function settle(page) {
  await page.getByText("Saved on this computer").waitFor();
  await page.waitForTimeout(600);
}

test("frame: a secret that cannot be unlocked stops the start until it is removed", async ({ page, server }) => {
  await openApp(page, server);
  await page.getByRole("button", { name: "Environments", exact: true }).click();
  // The environment's rows; the Globals below have their own.
  const rows = page.locator('[data-slot="environment-editor"] [data-slot="variable-row"]');
  await rows.last().getByRole("textbox", { name: "Key" }).fill("apiToken");
  const row = rows.filter({ has: page.getByRole("checkbox", { name: "Enable apiToken" }) });
  await row.getByRole("textbox", { name: "Value" }).fill("s3cret-value");
  await row.getByRole("checkbox", { name: "Secret apiToken" }).click();
  await settle(page);

  const keyFile = join(server.dataDir, "development.secrets-key");
  expect(existsSync(keyFile), `the folder ring holds the key at ${keyFile}`);
  rmSync(keyFile);
  await server.restart();
  await page.goto(server.pageUrl);
  await page.getByRole("heading", { name: "Your saved work could not be opened" }).waitFor({ timeout: 15_000 });
  await page
    .getByText(
      "Your collections are safe, but this computer’s keychain did not unlock the secrets saved with them. Unlock the keychain and try again.",
    )
    .waitFor();
  await page.getByRole("button", { name: "Try again" }).waitFor();
  await page.screenshot({ path: `${SHOTS}frame-failure.png` });

  // Trying again changes nothing; removing the secrets opens the rest as it was.
  await page.getByRole("button", { name: "Try again" }).click();
  await page.getByRole("heading", { name: "Your saved work could not be opened" }).waitFor();
  await page.getByRole("button", { name: "Remove saved secrets and open" }).click();
  await workbench(page).waitFor();
  await frameTab(page, "List users").waitFor();
  await page.getByRole("button", { name: "Environments", exact: true }).click();
  const stored = page.locator('[data-slot="variable-row"]').filter({
    has: page.getByRole("checkbox", { name: "Enable apiToken" }),
  });
  await stored.waitFor();
  const baseUrl = page.locator('[data-slot="variable-row"]').filter({
    has: page.getByRole("checkbox", { name: "Enable baseUrl" }),
  });
  await baseUrl.waitFor();
  const loaded = await bridge(page, "Load", [false]);
  const variables = loaded.result.environments.flatMap((environment) => environment.variables);
  const token = variables.find((variable) => variable.key === "apiToken");
  expect(token && token.value === "" && token.secret === true, `the secret is emptied: ${JSON.stringify(token)}`);
  const base = variables.find((variable) => variable.key === "baseUrl");
  expect(base?.value.startsWith("https://"), `everything else is intact: ${JSON.stringify(base)}`);
});

test("frame: the wide workbench with its title, tab menu, keys and appearance", async ({ page, server, errors }) => {
  await openApp(page, server);
  await frameTab(page, "List users").waitFor();
  expect((await page.title()) === "List users · Zembra", `title: ${await page.title()}`);
  await page.getByText("Saved on this computer").waitFor();
  await page.getByRole("combobox", { name: "Workspace" }).getByText("My workspace").waitFor();
  await page.screenshot({ path: `${SHOTS}frame-workbench-light.png` });

  // "?" types into the URL field; outside a field it opens the shortcuts.
  const url = page.getByRole("textbox", { name: "URL" });
  await url.click();
  await page.keyboard.press("End");
  await page.keyboard.type("?");
  expect((await url.inputValue()).endsWith("/users?"), `URL: ${await url.inputValue()}`);
  expect((await page.getByRole("dialog", { name: "Keyboard shortcuts" }).count()) === 0, "no dialog from the field");
  await page.getByRole("heading", { name: "Collections" }).click();
  await page.keyboard.press("?");
  const shortcuts = page.getByRole("dialog", { name: "Keyboard shortcuts" });
  // Linux writes every shortcut with Ctrl, and needs no note about ⌘.
  await shortcuts.getByText("Reopen closed tab").waitFor();
  await shortcuts.getByText("Shift+Ctrl+T").waitFor();
  const listed = (await shortcuts.textContent()) ?? "";
  expect(!listed.includes("⌘"), `no ⌘ in the list: ${listed}`);
  await page.keyboard.press("Escape");

  // Ctrl+T opens a tab, Ctrl+W closes it, Ctrl+Shift+T brings it back.
  const before = await page.getByTestId("frame-tab").count();
  await page.keyboard.press("Control+t");
  await page.waitForFunction((n) => document.querySelectorAll("[data-testid=frame-tab]").length === n + 1, before);
  await page.keyboard.press("Control+l");
  expect(await page.evaluate(() => document.activeElement?.id === "request-url"), "Ctrl+L focuses the URL");
  await page.keyboard.type("https://example.test/x");
  await page.keyboard.press("Control+w");
  await page.waitForFunction((n) => document.querySelectorAll("[data-testid=frame-tab]").length === n, before);
  await page.keyboard.press("Control+Shift+T");
  await page.waitForFunction((n) => document.querySelectorAll("[data-testid=frame-tab]").length === n + 1, before);

  // The tab menu writes its shortcuts for this platform.
  await page.getByRole("button", { name: "Tab actions" }).click();
  await page.getByRole("menuitem", { name: "Close tab" }).getByText("Ctrl+W").waitFor();
  await page.getByRole("menuitem", { name: "Close other tabs" }).click();
  await page.waitForFunction(() => document.querySelectorAll("[data-testid=frame-tab]").length === 1);

  // Settings: the theme follows the choice and is kept.
  await page.getByRole("button", { name: "Settings", exact: true }).click();
  await page.getByRole("heading", { name: "Appearance" }).waitFor();
  await page.getByText("Stored on this computer.").waitFor();
  await page.getByRole("radio", { name: "Dark" }).click();
  await page.waitForFunction(() => document.documentElement.classList.contains("dark"));
  expect(
    await page.evaluate(
      () =>
        localStorage.getItem("zembra-appearance") === "dark" && document.documentElement.style.colorScheme === "dark",
    ),
    "dark is stored and applied",
  );
  await page
    .getByRole("navigation", { name: "Settings sections" })
    .getByRole("button", { name: "Keyboard shortcuts" })
    .click();
  await page.getByRole("columnheader", { name: "Action" }).waitFor();
  await page.getByRole("button", { name: "Collections", exact: true }).click();
  await page.getByTestId("frame-tab").first().waitFor();
  await page.reload();
  await workbench(page).waitFor();
  expect(await page.evaluate(() => document.documentElement.classList.contains("dark")), "dark after a reload");
  await page.getByText("Saved on this computer").waitFor();
  await page.screenshot({ path: `${SHOTS}frame-workbench-dark.png` });
  expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
});

test("frame: the sidebar width and the split are restored, clamped and reset", async ({ page, server }) => {
  await page.addInitScript(() => {
    if (!sessionStorage.getItem("seeded")) {
      sessionStorage.setItem("seeded", "1");
      localStorage.setItem("zembra-sidebar-width", "5000");
      localStorage.setItem("zembra-split", "0.9");
    }
  });
  await openApp(page, server);
  await frameTab(page, "List users").waitFor();
  const width = () => page.getByTestId("frame-sidebar").evaluate((element) => element.getBoundingClientRect().width);
  // 40 % of the 1,360-pixel window.
  expect(Math.abs((await width()) - 544) <= 1, `sidebar width ${await width()}`);
  const share = () =>
    page.evaluate(() => {
      const request = document.querySelector("[data-slot=request-editor]").getBoundingClientRect().width;
      const response = document
        .querySelector("[data-slot=request-editor]")
        .closest("[data-slot=resizable-group]")
        .getBoundingClientRect().width;
      return request / response;
    });
  expect(Math.abs((await share()) - 0.72) < 0.02, `request share ${await share()}`);

  await page.getByRole("separator", { name: "Resize sidebar" }).dblclick();
  await page.waitForFunction(() => localStorage.getItem("zembra-sidebar-width") === "280");
  expect(Math.abs((await width()) - 280) <= 1, `reset sidebar width ${await width()}`);
  await page.getByRole("separator", { name: "Resize request and response" }).dblclick();
  await page.waitForFunction(() => localStorage.getItem("zembra-split") === "0.56");

  // Collapsing keeps the rail and is remembered as a closed panel.
  await page.getByRole("button", { name: "Collapse menu" }).click();
  await page.waitForFunction(() => localStorage.getItem("zembra-panel") === "0");
  expect((await width()) < 50, `collapsed width ${await width()}`);
  await page.getByTestId("main-title-bar").getByRole("button", { name: "Expand menu" }).click();
  await page.waitForFunction(() => localStorage.getItem("zembra-panel") === "1");
  expect(Math.abs((await width()) - 280) <= 1, `reopened width ${await width()}`);
});

test(
  "frame: the narrow layout switches panes from the bottom bar and shows the empty workbench without tabs",
  async ({ page, server }) => {
    await page.goto(server.pageUrl);
    const panels = page.getByRole("navigation", { name: "Panels" });
    await panels.waitFor({ timeout: 15_000 });
    await page.getByRole("textbox", { name: "URL" }).waitFor();
    await page.screenshot({ path: `${SHOTS}frame-narrow.png` });
    await panels.getByRole("button", { name: "Response" }).click();
    await page.getByText("Send a request to see the response.").waitFor();
    expect((await page.getByRole("textbox", { name: "URL" }).count()) === 0, "only the response pane shows");
    await panels.getByRole("button", { name: "Collections" }).click();
    await page.getByTestId("collections-tree").getByText("Getting started").waitFor();
    expect(
      (await panels.getByRole("button", { name: "Collections" }).getAttribute("aria-pressed")) === "true",
      "the current pane is marked",
    );
    await panels.getByRole("button", { name: "Request" }).click();
    await page.getByRole("button", { name: "Tab actions" }).click();
    await page.getByRole("menuitem", { name: "Close all tabs" }).click();
    await page.getByTestId("empty-workbench").waitFor();
    expect((await page.getByTestId("main-title-bar").count()) === 0, "the title bar is hidden without tabs");
    await page.getByTestId("empty-workbench").getByRole("button", { name: "New request" }).waitFor();
    await page.getByTestId("empty-workbench").getByRole("button", { name: "Import" }).waitFor();
    expect((await page.title()) === "Zembra", `title without a tab: ${await page.title()}`);
  },
  { viewport: { width: 800, height: 900 } },
);
