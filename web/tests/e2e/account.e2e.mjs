// Sign-in journeys against the real core, with a fake account service and a
// fake bot-check page on loopback.
import { expect, test } from "./harness.mjs";
import { withAccountFakes } from "./accountSupport.mjs";

const SHOTS = new URL("./screenshots/", import.meta.url).pathname;
const workbench = (page) => page.getByRole("navigation", { name: "Modes" });

async function openWelcome(page, server) {
  await page.goto(server.pageUrl);
  await page.getByRole("heading", { name: "Welcome to Zembra" }).waitFor({ timeout: 15_000 });
}

async function logIn(page, email, password) {
  const dialog = page.getByRole("dialog", { name: "Log in" });
  await dialog.getByRole("textbox", { name: "Email" }).fill(email);
  await dialog.getByLabel("Password", { exact: true }).fill(password);
  await dialog.getByRole("button", { name: "Log in", exact: true }).click();
}

test(
  "account: first start shows the welcome screen; continuing without an account shows the workbench for good",
  async ({ page, server, errors }) => {
    await openWelcome(page, server);
    await page.getByText("Test any API, including ones on your own computer.").waitFor();
    await page.screenshot({ path: `${SHOTS}frame-welcome.png` });
    await page.getByRole("button", { name: "Continue without an account" }).click();
    await workbench(page).waitFor();
    await page.getByRole("button", { name: "Log in" }).waitFor();
    await page.reload();
    await workbench(page).waitFor({ timeout: 15_000 });
    expect((await page.getByRole("heading", { name: "Welcome to Zembra" }).count()) === 0, "the welcome came back");
    expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
  },
  { firstStart: true },
);

test(
  "account: log in with a password from the welcome screen",
  async ({ page, server, prepared }) => {
    await openWelcome(page, server);
    await page.getByRole("button", { name: "Log in" }).click();
    const dialog = page.getByRole("dialog", { name: "Log in" });
    await dialog.getByText("Use your Zembra email and password.").waitFor();
    expect(await page.evaluate(() => document.activeElement?.id === "auth-email"), "the email field has the focus");
    await dialog.getByRole("button", { name: "Log in", exact: true }).click();
    await dialog.getByText("Enter your email and password.").waitFor();
    await logIn(page, "ada@example.test", "wrong password");
    await dialog.getByText("That email and password do not match.").waitFor();
    await dialog.getByRole("button", { name: "Show password" }).click();
    await dialog.getByRole("button", { name: "Hide password" }).waitFor();
    await page.screenshot({ path: `${SHOTS}frame-sign-in.png` });
    await logIn(page, "  ada@example.test ", "correct horse battery");
    await page.getByText("Signed in as ada@example.test").waitFor();
    await workbench(page).waitFor();
    await dialog.waitFor({ state: "detached" });
    const badge = page.getByRole("button", { name: "Account, ada@example.test" });
    expect((await badge.innerText()).trim() === "A", "the badge shows the initial");
    expect(prepared.service.state.calls.includes("/api/v1/auth/login"), "the fake service was asked");
  },
  { firstStart: true, prepare: withAccountFakes() },
);

test(
  "account: create an account with an emailed code, through an expired code and a resend",
  async ({ page, server, prepared }) => {
    const { service } = prepared;
    await openWelcome(page, server);
    await page.getByRole("button", { name: "Create a free account" }).click();
    const dialog = page.getByRole("dialog", { name: "Create a free account" });
    await dialog.getByText("We'll email you a 6-digit code.").waitFor();
    expect(
      await page.evaluate(() => document.activeElement?.id === "auth-code-email"),
      "the email field has the focus",
    );
    const proceed = dialog.getByRole("button", { name: "Continue" });
    expect(await proceed.isDisabled(), "Continue waits for an email and a token");
    await dialog.getByRole("textbox", { name: "Email" }).fill("grace@example.test");
    await page.waitForFunction(
      () => !document.querySelector("[data-testid=auth-dialog] button[type=submit]")?.disabled,
    );
    await proceed.click();

    const code = page.getByRole("dialog", { name: "Check your email" });
    await code.getByText("We sent a code to grace@example.test. It expires in 10 minutes.").waitFor();
    await code.getByRole("button", { name: "Resend code in 2s" }).waitFor();
    expect(
      await page.evaluate(() => document.activeElement?.getAttribute("aria-label") === "Digit 1 of 6"),
      "the first code box has the focus",
    );
    const resend = code.getByRole("button", { name: "Resend code", exact: true });
    await resend.waitFor();
    await page.waitForFunction(() =>
      [...document.querySelectorAll("[data-testid=auth-dialog] button")].some(
        (button) => button.textContent === "Resend code" && !button.disabled,
      ),
    );
    await resend.click();
    await code.getByRole("button", { name: /Resend code in \ds/ }).waitFor();
    expect(service.state.codes.length === 2, `two codes were sent: ${service.state.codes}`);
    expect(
      service.state.tokens.length === 2 &&
        service.state.tokens[0] !== service.state.tokens[1] &&
        service.state.tokens[1],
      `each start used its own token: ${service.state.tokens}`,
    );

    // The service says the code expired: the boxes empty and lock, a new code is offered.
    service.failNextVerify({ code: "expired_code", message: "That code has expired." });
    await page.getByRole("textbox", { name: "Digit 1 of 6" }).focus();
    await page.keyboard.insertText(service.state.codes[1]);
    await code.getByLabel("Choose a password").fill("a long enough password");
    await code.getByRole("button", { name: "Create account" }).click();
    await code.getByText("That code has expired.").waitFor();
    const boxes = page.getByRole("group", { name: "6-digit code" }).getByRole("textbox");
    expect((await boxes.evaluateAll((inputs) => inputs.map((input) => input.value).join(""))) === "", "boxes cleared");
    expect(await boxes.first().isDisabled(), "boxes are disabled");
    const sendNew = code.getByRole("button", { name: "Send a new code" });
    await page.waitForFunction(() =>
      [...document.querySelectorAll("[data-testid=auth-dialog] button")].some(
        (button) => button.textContent === "Send a new code" && !button.disabled,
      ),
    );
    await sendNew.click();
    await code.getByRole("button", { name: "Create account" }).waitFor();
    expect(service.state.codes.length === 3, "a third code was sent");

    // A pasted code with a hyphen fills every box and moves on to the password.
    const latest = service.state.codes[2];
    await page.getByRole("textbox", { name: "Digit 3 of 6" }).focus();
    await page.evaluate(
      (text) => {
        const data = new DataTransfer();
        data.setData("text/plain", text);
        document.activeElement.dispatchEvent(
          new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }),
        );
      },
      `${latest.slice(0, 3)}-${latest.slice(3)}`,
    );
    await page.waitForFunction(() => document.activeElement?.id === "auth-new-password");
    await code.getByRole("button", { name: "Create account" }).click();
    await page.getByText("Signed in as grace@example.test").waitFor();
    await workbench(page).waitFor();
    const badge = page.getByRole("button", { name: "Account, grace@example.test" });
    expect((await badge.innerText()).trim() === "G", "the badge falls back to the email's initial");
  },
  { firstStart: true, prepare: withAccountFakes({ service: { resendAfterS: 2 } }) },
);

test(
  "account: logging out from Settings keeps the workspace",
  async ({ page, server }) => {
    await page.goto(server.pageUrl);
    await workbench(page).waitFor({ timeout: 15_000 });
    await page.getByTestId("frame-tab").filter({ hasText: "List users" }).waitFor();
    await page.getByRole("button", { name: "Log in" }).click();
    await logIn(page, "ada@example.test", "correct horse battery");
    await page.getByRole("button", { name: "Account, ada@example.test" }).click();
    await page.getByRole("heading", { name: "Account" }).waitFor();
    await page.getByText("Ada Lovelace").waitFor();
    await page.getByText("Logging out keeps the work on this computer.").waitFor();
    await page.getByRole("button", { name: "Log out" }).click();
    await page.getByText("You are not signed in").waitFor();
    await page.getByText("Optional. Your work stays on this computer either way.").waitFor();
    await page.getByRole("button", { name: "Log in" }).first().waitFor();
    await page.getByRole("button", { name: "Collections", exact: true }).click();
    await page.getByTestId("frame-tab").filter({ hasText: "List users" }).waitFor();
    await page.getByTestId("collections-tree").getByText("Getting started").waitFor();
  },
  { prepare: withAccountFakes() },
);

test(
  "account: with a stored session and the service down, the workbench opens at once with the initial",
  async ({ page, server, prepared }) => {
    await openWelcome(page, server);
    await page.getByRole("button", { name: "Log in" }).click();
    await logIn(page, "ada@example.test", "correct horse battery");
    await workbench(page).waitFor();
    await prepared.service.close();
    await page.evaluate(() => localStorage.removeItem("zembra-welcomed"));
    await page.reload();
    await workbench(page).waitFor({ timeout: 15_000 });
    expect((await page.getByRole("heading", { name: "Welcome to Zembra" }).count()) === 0, "no welcome when signed in");
    const badge = page.getByRole("button", { name: "Account, ada@example.test" });
    await badge.waitFor();
    expect((await badge.innerText()).trim() === "A", "the initial shows while offline");
  },
  { firstStart: true, prepare: withAccountFakes() },
);
