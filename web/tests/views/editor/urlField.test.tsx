// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import { UrlField } from "../../../src/views/editor/UrlField";
import type { Environment } from "../../../src/model/documents";
import { installDomShims } from "../support/dom";

beforeAll(installDomShims);
afterEach(cleanup);

const environment: Environment = {
  id: "env_1",
  workspaceId: "guest",
  name: "Local",
  variables: [
    { key: "base", value: "http://127.0.0.1:8080", enabled: true, secret: false },
    { key: "token", value: "s3cr3t", enabled: true, secret: true },
  ],
};

// Every character is 10 px wide; jsdom lays nothing out, so the field starts at x = 0 without padding.
const measure = (text: string) => text.length * 10;

function renderField(
  value: string,
  handlers: { onChange?: (v: string) => void; onImportCurl?: (v: string) => void; onSend?: () => void } = {},
) {
  render(
    <UrlField
      value={value}
      environment={environment}
      collection={null}
      onChange={handlers.onChange ?? (() => undefined)}
      onImportCurl={handlers.onImportCurl ?? (() => undefined)}
      onSend={handlers.onSend ?? (() => undefined)}
      measure={measure}
    />,
  );
  return screen.getByRole("textbox", { name: "URL" });
}

describe("the URL mirror", () => {
  test("draws references as chips and marks a missing one", () => {
    renderField("{{base}}/users/{{ host }}");
    const mirror = screen.getByTestId("url-mirror");
    const chips = [...mirror.querySelectorAll("[data-reference]")];
    expect(chips.map((chip) => [chip.textContent, chip.hasAttribute("data-missing")])).toEqual([
      ["{{base}}", false],
      ["{{ host }}", true],
    ]);
    expect(mirror.textContent).toBe("{{base}}/users/{{ host }}");
  });

  test.each([
    ["a known variable shows its value", 3, "http://127.0.0.1:8080"],
    ["the position just after the closing braces still counts", 8, "http://127.0.0.1:8080"],
    ["a secret shows only the word secret", 12, "secret"],
    ["a missing one is an unknown variable", 30, "Unknown variable"],
  ])("hovering: %s", (_, character, tip) => {
    const field = renderField("{{base}}/{{token}}/x/{{host}}");
    fireEvent.mouseMove(field, { clientX: character * 10 + 2 });
    expect(screen.getByRole("tooltip").textContent).toBe(tip);
    fireEvent.mouseLeave(field);
    expect(screen.queryByRole("tooltip")).toBeNull();
  });

  test("plain text has no tooltip", () => {
    const field = renderField("{{base}}/plain/path");
    fireEvent.mouseMove(field, { clientX: 120 });
    expect(screen.queryByRole("tooltip")).toBeNull();
  });

  test("the secret's value never reaches the page", () => {
    const field = renderField("{{token}}");
    fireEvent.mouseMove(field, { clientX: 30 });
    expect(document.body.textContent).not.toContain("s3cr3t");
  });
});

describe("cURL commands in the URL field", () => {
  test("a pasted command is imported instead of pasted", () => {
    const onImportCurl = vi.fn();
    const field = renderField("", { onImportCurl });
    const command = "curl -X POST https://h.test/items -d a=1";
    const event = new Event("paste", { bubbles: true, cancelable: true });
    Object.assign(event, { clipboardData: { getData: () => command } });
    field.dispatchEvent(event);
    expect(onImportCurl).toHaveBeenCalledWith(command);
    expect(event.defaultPrevented).toBe(true);
  });

  test.each([
    ["a text over 100 KiB", `curl https://h.test/ ${"x".repeat(200_000)}`],
    ["text that is no command", "https://h.test/curl"],
  ])("%s pastes as text", (_, text) => {
    const onImportCurl = vi.fn();
    const field = renderField("", { onImportCurl });
    const event = new Event("paste", { bubbles: true, cancelable: true });
    Object.assign(event, { clipboardData: { getData: () => text } });
    field.dispatchEvent(event);
    expect(onImportCurl).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(false);
  });

  test.each([
    ["Enter on a typed command imports it", "curl https://h.test/", {}, "import"],
    ["Shift+Enter does nothing", "curl https://h.test/", { shiftKey: true }, "nothing"],
    ["Enter on an ordinary URL sends it", "https://h.test/", {}, "send"],
    ["Alt+Enter on it does nothing", "https://h.test/", { altKey: true }, "nothing"],
  ])("%s", (_, value, modifiers, outcome) => {
    const onImportCurl = vi.fn();
    const onSend = vi.fn();
    const field = renderField(value, { onImportCurl, onSend });
    fireEvent.keyDown(field, { key: "Enter", ...modifiers });
    expect(onImportCurl).toHaveBeenCalledTimes(outcome === "import" ? 1 : 0);
    expect(onSend).toHaveBeenCalledTimes(outcome === "send" ? 1 : 0);
  });
});
