// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, test, vi } from "vitest";
import { AuthDialog, type AuthActions } from "../../src/account/AuthDialog";
import type { BotCheckProps } from "../../src/account/BotCheckFrame";
import type { Challenge } from "../../src/model/bridgeRecords";
import { NativeError } from "../../src/native";
import type { Notice } from "../../src/workbench/notices";
import { installDomShims } from "../views/support/dom";

beforeAll(installDomShims);
beforeEach(() => {
  vi.useFakeTimers({ shouldAdvanceTime: false });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

/** The bot check as the test drives it: the latest props it was given. */
const bot: { props: BotCheckProps | null } = { props: null };
function TestBotCheck(props: BotCheckProps) {
  bot.props = props;
  return null;
}

function setup(view: "sign-in" | "sign-up" | "forgot", overrides: Partial<AuthActions> = {}) {
  const notices: Notice[] = [];
  const closed: number[] = [];
  const started: Array<[string, string]> = [];
  const finished: Array<[string, string, string]> = [];
  const actions: AuthActions = {
    signIn: vi.fn(async () => ({ id: "u" })),
    startCode: async (email, token): Promise<Challenge> => {
      started.push([email, token]);
      return { challengeId: `ch${started.length}`, resendAfterS: 30 };
    },
    finishCode: async (id, code, password) => {
      finished.push([id, code, password]);
      return { id: "u" };
    },
    BotCheck: TestBotCheck,
    openBrowser: async () => undefined,
    ...overrides,
  };
  render(
    <AuthDialog initialView={view} actions={actions} onClose={() => closed.push(1)} notify={(n) => notices.push(n)} />,
  );
  return { notices, closed, started, finished, actions };
}

const flush = () => act(async () => {});
const button = (name: string | RegExp) => screen.getByRole("button", { name });
const giveToken = (token: string) => act(() => bot.props?.onToken(token));

async function reachCodeStep() {
  const ui = setup("sign-up");
  fireEvent.change(screen.getByLabelText("Email"), { target: { value: " grace@example.test " } });
  giveToken("t1");
  fireEvent.click(button("Continue"));
  await flush();
  return ui;
}

function typeCode(code: string) {
  fireEvent.change(screen.getByRole("textbox", { name: "Digit 1 of 6" }), { target: { value: code } });
}

describe("the log-in view", () => {
  test("asks for both fields, shows the service's message, and greets on success", async () => {
    const signIn = vi
      .fn()
      .mockRejectedValueOnce(new NativeError("invalid_credentials", "That email and password do not match."))
      .mockResolvedValueOnce({ id: "u" });
    const { notices } = setup("sign-in", { signIn });
    expect(document.activeElement?.id).toBe("auth-email");
    fireEvent.click(button("Log in"));
    screen.getByText("Enter your email and password.");
    fireEvent.change(screen.getByLabelText("Email"), { target: { value: "  ada@example.test " } });
    fireEvent.change(screen.getByLabelText("Password"), { target: { value: "pw" } });
    fireEvent.click(button("Log in"));
    await flush();
    screen.getByText("That email and password do not match.");
    fireEvent.click(button("Log in"));
    await flush();
    expect(signIn).toHaveBeenLastCalledWith("ada@example.test", "pw");
    expect(notices).toEqual([{ kind: "success", title: "Signed in as ada@example.test" }]);
  });

  test("the email survives switching views, and the close button closes", () => {
    const { closed } = setup("sign-in");
    fireEvent.change(screen.getByLabelText("Email"), { target: { value: "ada@example.test" } });
    fireEvent.click(button("Create a free account"));
    expect((screen.getByLabelText("Email") as HTMLInputElement).value).toBe("ada@example.test");
    fireEvent.click(button("Back to log in"));
    screen.getByRole("heading", { name: "Log in" });
    fireEvent.click(button("Close"));
    expect(closed.length).toBe(1);
  });
});

describe("the email-code view", () => {
  test("Continue waits for a token and an email, then starts with the trimmed email", async () => {
    const { started } = setup("sign-up");
    expect(document.activeElement?.id).toBe("auth-code-email");
    const proceed = button("Continue") as HTMLButtonElement;
    expect(proceed.disabled).toBe(true);
    expect(proceed.getAttribute("aria-busy")).toBe("true");
    fireEvent.change(screen.getByLabelText("Email"), { target: { value: " grace@example.test " } });
    expect(proceed.disabled).toBe(true);
    giveToken("t1");
    expect(proceed.disabled).toBe(false);
    fireEvent.click(proceed);
    await flush();
    expect(started).toEqual([["grace@example.test", "t1"]]);
    expect(bot.props?.round).toBe(1);
    screen.getByText("We sent a code to grace@example.test. It expires in 10 minutes.");
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Digit 1 of 6");
  });

  test("the resend link counts down each second, then resends with a new token", async () => {
    const { started } = await reachCodeStep();
    screen.getByRole("button", { name: "Resend code in 30s" });
    act(() => vi.advanceTimersByTime(1000));
    screen.getByRole("button", { name: "Resend code in 29s" });
    for (let left = 29; left > 0; left -= 1) act(() => vi.advanceTimersByTime(1000));
    const resend = button("Resend code") as HTMLButtonElement;
    expect(resend.disabled).toBe(true);
    giveToken("t2");
    expect(resend.disabled).toBe(false);
    fireEvent.click(resend);
    await flush();
    expect(started.map(([, token]) => token)).toEqual(["t1", "t2"]);
  });

  test.each([
    ["five digits", "12345", "a long enough password", "Enter the 6-digit code from the email.", "Digit 6 of 6"],
    ["no digits", "", "a long enough password", "Enter the 6-digit code from the email.", "Digit 1 of 6"],
    ["a short password", "123456", "short", "Use at least 10 characters for the password.", "auth-new-password"],
  ])("%s are refused before asking the service", async (_, code, password, message, focused) => {
    const { finished } = await reachCodeStep();
    if (code) typeCode(code);
    fireEvent.change(screen.getByLabelText("Choose a password"), { target: { value: password } });
    fireEvent.click(button("Create account"));
    screen.getByText(message);
    const active = document.activeElement;
    expect(active?.getAttribute("aria-label") ?? active?.id).toBe(focused);
    expect(finished).toEqual([]);
  });

  test("six digits move on to the password; success greets with the email", async () => {
    const { finished, notices } = await reachCodeStep();
    typeCode("123456");
    expect(document.activeElement?.id).toBe("auth-new-password");
    fireEvent.change(screen.getByLabelText("Choose a password"), { target: { value: "a long enough password" } });
    fireEvent.click(button("Create account"));
    await flush();
    expect(finished).toEqual([["ch1", "123456", "a long enough password"]]);
    expect(notices).toEqual([{ kind: "success", title: "Signed in as grace@example.test" }]);
  });

  test.each(["expired_code", "too_many_attempts"])(
    "%s clears and locks the boxes and offers a new code",
    async (code) => {
      const finishCode = vi.fn().mockRejectedValue(new NativeError(code, "Ask for a new code."));
      setup("sign-up", { finishCode });
      fireEvent.change(screen.getByLabelText("Email"), { target: { value: "grace@example.test" } });
      giveToken("t1");
      fireEvent.click(button("Continue"));
      await flush();
      typeCode("123456");
      fireEvent.change(screen.getByLabelText("Choose a password"), { target: { value: "a long enough password" } });
      fireEvent.click(button("Create account"));
      await flush();
      screen.getByText("Ask for a new code.");
      const first = screen.getByRole("textbox", { name: "Digit 1 of 6" }) as HTMLInputElement;
      expect(first.value).toBe("");
      expect(first.disabled).toBe(true);
      expect(screen.queryByRole("button", { name: /Resend code/ })).toBeNull();
      const again = button("Send a new code") as HTMLButtonElement;
      expect(again.disabled).toBe(true);
      giveToken("t2");
      fireEvent.click(again);
      await flush();
      button("Create account");
      expect(first.disabled).toBe(false);
    },
  );

  test("an invalid code is shown as invalid and the first box gets the focus", async () => {
    const finishCode = vi.fn().mockRejectedValue(new NativeError("invalid_code", "That code is not right."));
    setup("forgot", { finishCode });
    screen.getByRole("heading", { name: "Forgot your password?" });
    fireEvent.change(screen.getByLabelText("Email"), { target: { value: "ada@example.test" } });
    giveToken("t1");
    fireEvent.click(button("Continue"));
    await flush();
    typeCode("999999");
    fireEvent.change(screen.getByLabelText("New password"), { target: { value: "a long enough password" } });
    fireEvent.click(button("Save password"));
    await flush();
    screen.getByText("That code is not right.");
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Digit 1 of 6");
    expect(screen.getByRole("textbox", { name: "Digit 3 of 6" }).getAttribute("aria-invalid")).toBe("true");
  });

  test("a failed bot check stops the spinner, offers a retry that rebuilds the frame, and the browser", async () => {
    const openBrowser = vi.fn(async () => undefined);
    setup("sign-up", { openBrowser });
    act(() => bot.props?.onFail());
    const proceed = button("Continue");
    expect(proceed.getAttribute("aria-busy")).toBeNull();
    screen.getByText("The security check did not finish.");
    fireEvent.click(button("Try again"));
    expect(bot.props?.attempt).toBe(1);
    expect(screen.queryByText("The security check did not finish.")).toBeNull();
    act(() => bot.props?.onFail());
    fireEvent.click(button("Continue in your browser"));
    await flush();
    expect(openBrowser).toHaveBeenCalledWith("sign-up");
    screen.getByRole("heading", { name: "Finish in your browser" });
    screen.getByText("Choose a password there. Then come back and log in with it.");
  });

  test("a failed start shows its message with Not working?", async () => {
    const startCode = vi.fn().mockRejectedValue(new NativeError("unreachable", "Zembra could not be reached."));
    setup("sign-up", { startCode });
    fireEvent.change(screen.getByLabelText("Email"), { target: { value: "grace@example.test" } });
    giveToken("t1");
    fireEvent.click(button("Continue"));
    await flush();
    screen.getByText("Zembra could not be reached.");
    screen.getByText("Not working?");
    button("Continue in your browser");
    expect(screen.queryByRole("button", { name: "Try again" })).toBeNull();
  });
});
