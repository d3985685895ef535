// @vitest-environment jsdom
import { expect, test } from "vitest";
import { BEFORE_CLOSE_HOOK, saveBeforeClosing } from "../../src/native/beforeClose";

test("the window shell's hook and pagehide both save; stopping removes both", async () => {
  let saves = 0;
  const save = async () => {
    saves += 1;
    return true;
  };
  const stop = saveBeforeClosing(save);
  const hook = (window as unknown as Record<string, () => Promise<boolean>>)[BEFORE_CLOSE_HOOK];
  await expect(hook?.()).resolves.toBe(true);
  window.dispatchEvent(new Event("pagehide"));
  expect(saves).toBe(2);
  stop();
  expect(BEFORE_CLOSE_HOOK in window).toBe(false);
  window.dispatchEvent(new Event("pagehide"));
  expect(saves).toBe(2);
});
