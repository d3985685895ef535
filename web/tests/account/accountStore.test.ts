import { describe, expect, test } from "vitest";
import { createAccountStore } from "../../src/account/accountStore";
import { initialOf } from "../../src/account/records";
import { NativeError } from "../../src/native";
import type { NativeCall } from "../../src/workbench/nativeCall";

const ada = { id: "u1", name: "Ada", email: "ada@example.test" };

/** A core that answers each method from a table; a function answer runs per call. */
function fakeNative(answers: Record<string, unknown>) {
  const calls: Array<[string, unknown[]]> = [];
  const native = ((method: string, args: unknown[]) => {
    calls.push([method, args]);
    const answer = answers[method];
    if (typeof answer === "function") return (answer as () => Promise<unknown>)();
    if (answer instanceof Error) return Promise.reject(answer);
    return Promise.resolve(answer);
  }) as unknown as NativeCall;
  return { native, calls };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => {
    resolve = r;
  });
  return { promise, resolve };
}

describe("initAccount", () => {
  test.each([
    ["a failure", new NativeError("keychain", "locked")],
    ["nothing", null],
    ["a record without an id", { name: "x" }],
    ["a text", "ada"],
  ])("counts %s as signed out and checks nothing", async (_, answer) => {
    const { native, calls } = fakeNative({ Account: answer });
    const store = createAccountStore(native);
    expect(await store.initAccount()).toBeNull();
    expect(store.getState().user).toBeNull();
    expect(calls.map(([method]) => method)).toEqual(["Account"]);
  });

  test("a stored user is there at once; the check that follows updates or signs out", async () => {
    const check = deferred<unknown>();
    const { native } = fakeNative({ Account: ada, CheckAccount: () => check.promise });
    const store = createAccountStore(native);
    expect(await store.initAccount()).toEqual(ada);
    check.resolve({ ...ada, name: "Ada L." });
    await check.promise;
    await Promise.resolve();
    expect(store.getState().user?.name).toBe("Ada L.");
  });

  test("a check answering nothing signs out; a failed check keeps the user", async () => {
    for (const [answer, expected] of [
      [null, null],
      [new NativeError("unreachable", "offline"), ada],
    ] as const) {
      const { native } = fakeNative({ Account: ada, CheckAccount: answer });
      const store = createAccountStore(native);
      await store.initAccount();
      await new Promise((resolve) => setTimeout(resolve, 0));
      expect(store.getState().user).toEqual(expected);
    }
  });

  test("a late check for someone who has since signed out changes nothing", async () => {
    const check = deferred<unknown>();
    const { native } = fakeNative({ Account: ada, CheckAccount: () => check.promise, SignOut: null });
    const store = createAccountStore(native);
    await store.initAccount();
    await store.signOut();
    check.resolve(ada);
    await check.promise;
    await Promise.resolve();
    expect(store.getState().user).toBeNull();
  });
});

describe("signing in and the dialog", () => {
  test("a sign-in closes the dialog; a failure reaches the caller and leaves it open", async () => {
    const { native } = fakeNative({ SignIn: ada });
    const store = createAccountStore(native);
    store.openDialog("sign-in");
    await store.signIn("ada@example.test", "pw");
    expect(store.getState()).toEqual({ user: ada, dialog: "closed" });

    const failing = createAccountStore(fakeNative({ SignIn: new NativeError("bad", "No.") }).native);
    failing.openDialog("sign-up");
    await expect(failing.signIn("a", "b")).rejects.toThrow("No.");
    expect(failing.getState()).toEqual({ user: null, dialog: "sign-up" });
  });

  test("an unreadable answer is an error in the service's words", async () => {
    const store = createAccountStore(fakeNative({ SignIn: { id: "" }, StartEmailCode: { resendAfterS: 3 } }).native);
    await expect(store.signIn("a", "b")).rejects.toThrow("Zembra is not answering right now. Try again in a minute.");
    await expect(store.startCode("a", "t")).rejects.toThrow("Zembra is not answering");
    expect(store.getState().user).toBeNull();
  });

  test("the browser fallback opens the page of the view", async () => {
    const { native, calls } = fakeNative({ OpenSignUp: null, OpenForgotPassword: null });
    const store = createAccountStore(native);
    await store.openBrowser("sign-up");
    await store.openBrowser("forgot");
    expect(calls.map(([method]) => method)).toEqual(["OpenSignUp", "OpenForgotPassword"]);
  });
});

describe("the badge initial", () => {
  test.each([
    [{ id: "1", name: "ada", email: "x@y" }, "A"],
    [{ id: "1", name: "", email: "grace@example.test" }, "G"],
    [{ id: "1", name: "élan", email: "" }, "É"],
  ])("%j shows %s", (user, letter) => {
    expect(initialOf(user)).toBe(letter);
  });
});
