// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, test } from "vitest";
import { CodeInput } from "../../src/account/CodeInput";

afterEach(cleanup);

function Harness({ initial, completed }: { initial: string; completed: string[] }) {
  const [value, setValue] = useState(initial);
  return <CodeInput value={value} onChange={setValue} onComplete={(code) => completed.push(code)} />;
}

function setup(initial: string) {
  const completed: string[] = [];
  render(<Harness initial={initial} completed={completed} />);
  const box = (n: number) => screen.getByRole("textbox", { name: `Digit ${n} of 6` }) as HTMLInputElement;
  const value = () => [1, 2, 3, 4, 5, 6].map((n) => box(n).value).join("");
  const focused = () => [1, 2, 3, 4, 5, 6].find((n) => document.activeElement === box(n));
  return { box, value, focused, completed };
}

describe("the code boxes", () => {
  test("form one named group with a one-time-code first box", () => {
    const { box } = setup("");
    expect(screen.getByRole("group", { name: "6-digit code" })).toBeTruthy();
    expect(box(1).autocomplete).toBe("one-time-code");
    expect(box(1).maxLength).toBe(6);
    expect(box(2).maxLength).toBe(1);
    expect(box(4).inputMode).toBe("numeric");
  });

  test.each([
    ["typing into box 3", "12", { box: 3, change: "3" }, "123", 4],
    ["typing over box 2", "1234", { box: 2, change: "9" }, "1934", 3],
    ["completion into box 1", "", { box: 1, change: "654321" }, "654321", 6],
    ["emptying box 2", "1234", { box: 2, change: "" }, "134", 2],
    ["pasting six digits with a hyphen", "", { box: 4, paste: "123-456" }, "123456", 6],
    ["pasting 12 into box 3 of 1234", "1234", { box: 3, paste: "12" }, "1212", 5],
    ["pasting spaced digits", "", { box: 1, paste: "9 8 7" }, "987", 4],
    ["arrow left", "123", { box: 3, key: "ArrowLeft" }, "123", 2],
    ["arrow right past the end", "123456", { box: 6, key: "ArrowRight" }, "123456", 6],
    ["backspace in a full box", "123", { box: 2, key: "Backspace" }, "13", 2],
    ["backspace in an empty box", "123", { box: 4, key: "Backspace" }, "12", 3],
  ] as const)("%s", (_, initial, event, value, focusedBox) => {
    const ui = setup(initial);
    const target = ui.box(event.box);
    target.focus();
    if ("change" in event) fireEvent.change(target, { target: { value: event.change } });
    if ("paste" in event) fireEvent.paste(target, { clipboardData: { getData: () => event.paste } });
    if ("key" in event) fireEvent.keyDown(target, { key: event.key });
    expect(ui.value()).toBe(value);
    expect(ui.focused()).toBe(focusedBox);
  });

  test("completion is reported once six digits arrive", () => {
    const ui = setup("12345");
    fireEvent.change(ui.box(6), { target: { value: "6" } });
    expect(ui.completed).toEqual(["123456"]);
  });

  test("a paste without digits is left to the box", () => {
    const ui = setup("12");
    const event = new Event("paste", { bubbles: true, cancelable: true });
    Object.assign(event, { clipboardData: { getData: () => "hello" } });
    ui.box(3).dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
    expect(ui.value()).toBe("12");
  });
});
