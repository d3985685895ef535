// Steps a user takes in the window, over WebDriver: elements are found by
// role and accessible name in the page, then clicked and typed into through
// the driver, so the page gets real pointer and key events.
import { waitFor } from "./harness.mjs";

export const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

const ROLES = {
  button: "button, [role=button]",
  textbox: "input:not([type=checkbox]):not([type=radio]), textarea, [role=textbox]",
  searchbox: "input[type=search], [role=searchbox]",
  checkbox: "input[type=checkbox], [role=checkbox]",
  combobox: "[role=combobox], select",
  option: "[role=option]",
  menuitem: "[role=menuitem]",
  tab: "[role=tab]",
  dialog: "[role=dialog], [role=alertdialog]",
  heading: "h1, h2, h3, h4, [role=heading]",
  region: "[role=region], section[aria-label]",
};

// Runs in the page: the visible elements of a role whose accessible name matches.
const FIND = `
const [selector, name, pattern, scope, text] = arguments;
const nameOf = (element) => {
  const label = element.getAttribute("aria-label");
  if (label) return label.trim();
  const by = element.getAttribute("aria-labelledby");
  if (by) return by.split(" ").map((id) => document.getElementById(id)?.textContent ?? "").join(" ").trim();
  if (element.id) {
    const tag = document.querySelector('label[for="' + CSS.escape(element.id) + '"]');
    if (tag) return tag.textContent.trim();
  }
  return (element.textContent ?? "").replace(/\\s+/g, " ").trim();
};
const root = scope ?? document;
const matches = [...root.querySelectorAll(selector)].filter((element) => {
  if (element.getClientRects().length === 0) return false;
  const own = nameOf(element);
  if (pattern !== null && !new RegExp(pattern).test(own)) return false;
  if (name !== null && own !== name) return false;
  if (text !== null && !(element.textContent ?? "").includes(text)) return false;
  return true;
});
return matches[0] ?? null;`;

/**
 * The first visible element of `role` named `name` (a string, exact, or a RegExp), inside `within`
 * (an element) if given, with `text` somewhere in it if given; null when there is none.
 */
export function find(session, role, name = null, { within = null, text = null } = {}) {
  const selector = ROLES[role] ?? role;
  const exact = typeof name === "string" ? name : null;
  const pattern = name instanceof RegExp ? name.source : null;
  return session.execute(FIND, [selector, exact, pattern, within, text]);
}

/** Waits for the element `find` describes and returns it. */
export async function get(session, role, name = null, options = {}, timeoutMs = 10_000) {
  let found = null;
  await waitFor(
    async () => {
      found = await find(session, role, name, options);
      return found !== null;
    },
    timeoutMs,
    `${role} ${name ?? ""}${options.text ? ` with "${options.text}"` : ""}`,
  );
  return found;
}

/** Waits until the element `find` describes is gone. */
export async function gone(session, role, name = null, options = {}, timeoutMs = 10_000) {
  await waitFor(async () => (await find(session, role, name, options)) === null, timeoutMs, `${role} ${name} to go`);
}

export function click(session, element) {
  return session.command("POST", `/element/${element[ELEMENT]}/click`, {});
}

/** Clicks the element `find` describes once it is there. */
export async function press(session, role, name, options = {}) {
  const element = await get(session, role, name, options);
  await click(session, element);
  return element;
}

/** Replaces the text of a field by typing: select all, then the new text. */
export async function fill(session, element, text) {
  await click(session, element);
  // U+E009 holds Control for the next key, U+E000 lets go, U+E017 deletes the selection.
  await session.command("POST", `/element/${element[ELEMENT]}/value`, { text: "\uE009a\uE000\uE017" });
  if (text) await session.command("POST", `/element/${element[ELEMENT]}/value`, { text });
}

/** Polls a script in the page until it returns something truthy, and returns that. */
export async function until(session, script, args = [], timeoutMs = 10_000, what = script) {
  let value;
  await waitFor(
    async () => {
      value = await session.execute(script, args);
      return Boolean(value);
    },
    timeoutMs,
    what,
  );
  return value;
}

/** Waits for the workbench, passing the welcome screen that a first start shows once. */
export async function waitForWorkbench(session, timeoutMs = 15_000) {
  await until(
    session,
    `const pass = [...document.querySelectorAll("button")].find((b) => b.textContent === "Continue without an account");
     if (pass) pass.click();
     return document.querySelector("#request-url") !== null;`,
    [],
    timeoutMs,
    "the welcome screen or the workbench",
  );
}

/** The tab strip's tab names, in order (each tab's close button is named after it). */
export function tabTitles(session) {
  return session.execute(
    `return [...document.querySelectorAll("[data-testid=frame-tab] button[aria-label^='Close ']")]
       .map((button) => button.getAttribute("aria-label").slice("Close ".length));`,
  );
}
