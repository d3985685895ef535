// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, expect, test } from "vitest";
import { QuickOpenView } from "../../../src/views/quickopen/QuickOpen";
import { collection, request } from "../../workbench/fixtures";
import { installDomShims } from "../support/dom";

beforeAll(installDomShims);
afterEach(cleanup);

function renderQuickOpen(count: number) {
  const chosen: string[] = [];
  render(
    <QuickOpenView
      open
      onOpenChange={(open) => chosen.push(`open:${open}`)}
      workspaceId="guest"
      collections={[collection("col_1")]}
      requests={Array.from({ length: count }, (_, i) => request(`r${i}`, { name: `Request ${i}` }))}
      onCommand={(id) => chosen.push(id)}
      onOpenRequest={(id) => chosen.push(id)}
    />,
  );
  return chosen;
}

const search = () => screen.getByRole("combobox", { name: "Search collections and requests" });

test("every request can be reached from the keyboard while only the rows in view are drawn", () => {
  const chosen = renderQuickOpen(500);
  expect(screen.getAllByRole("option").length).toBeLessThan(30);
  fireEvent.keyDown(search(), { key: "End" });
  fireEvent.keyDown(search(), { key: "Enter" });
  expect(chosen).toEqual(["r499", "open:false"]);
});

test("the arrows move the highlight past headings and wrap; the best match leads a new query", () => {
  const chosen = renderQuickOpen(3);
  const selected = () => screen.getByRole("option", { selected: true }).textContent;
  expect(selected()).toBe("New request");
  fireEvent.keyDown(search(), { key: "ArrowUp" });
  expect(selected()).toContain("Request 2");
  fireEvent.keyDown(search(), { key: "ArrowDown" });
  fireEvent.keyDown(search(), { key: "ArrowDown" });
  fireEvent.keyDown(search(), { key: "ArrowDown" });
  fireEvent.keyDown(search(), { key: "ArrowDown" });
  expect(selected()).toContain("Request 0");
  expect(search().getAttribute("aria-activedescendant")).toBe(screen.getByRole("option", { selected: true }).id);
  fireEvent.change(search(), { target: { value: "request 1" } });
  expect(selected()).toContain("Request 1");
  fireEvent.change(search(), { target: { value: "nothing like it" } });
  expect(screen.getByText("No matches.")).toBeTruthy();
  fireEvent.keyDown(search(), { key: "Enter" });
  expect(chosen).toEqual([]);
});

test("pointing highlights an option and a click chooses it", () => {
  const chosen = renderQuickOpen(2);
  const importing = screen.getByRole("option", { name: "Import (Postman, OpenAPI, Insomnia, HAR, cURL)" });
  fireEvent.pointerMove(importing);
  expect(importing.getAttribute("aria-selected")).toBe("true");
  fireEvent.click(importing);
  expect(chosen).toEqual(["import", "open:false"]);
});
