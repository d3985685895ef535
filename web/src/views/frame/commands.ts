// Every command of the interface in one list: what it is called, the keys
// that run it anywhere in the window, when it can run and what it does. The
// global keys, the shortcut list, quick open's actions and the tab menu are
// all drawn from here; the tab menu takes its two commands by id.
import type { StoreValue } from "../StoreProvider";
import { URL_FIELD_ID } from "../editor/UrlField";
import { pageDisplaySettings } from "../settings/displaySettings";

/**
 * Keys as a press is matched against them: `key` is the key's value in lower
 * case; `mod` is ⌘ or Ctrl; `shift` left out matches either. Keys without
 * `mod` never fire from a text field, where they type.
 */
export interface CommandKeys {
  mod?: boolean;
  shift?: boolean;
  key: string;
}

/** What a command's availability is judged on. */
export interface CommandContext {
  activeTab: { sending: boolean; cancelReady: boolean } | null;
  hasClosedTabs: boolean;
}

/** Where a command is offered besides its keys. */
export type CommandPlace = "shortcuts" | "quick-open";

export interface Command<Id extends string = string> {
  id: Id;
  label: string;
  keys: CommandKeys | null;
  places: readonly CommandPlace[];
  /** When not available, its keys are still taken and do nothing. */
  available(context: CommandContext): boolean;
  run(store: StoreValue): void;
}

const always = () => true;
const cancellable = ({ activeTab }: CommandContext) => Boolean(activeTab?.sending && activeTab.cancelReady);

// The order is the order of the shortcut list.
const LIST = [
  {
    id: "send",
    label: "Send",
    keys: { mod: true, key: "enter" },
    places: ["shortcuts"],
    available: (context) => !cancellable(context),
    run: (store) => void store.send(),
  },
  {
    // The same keys as Send, while a send can be cancelled; listed under Send.
    id: "cancel",
    label: "Cancel",
    keys: { mod: true, key: "enter" },
    places: [],
    available: cancellable,
    run: (store) => store.cancel(),
  },
  {
    id: "save",
    label: "Save",
    keys: { mod: true, key: "s" },
    places: ["shortcuts"],
    available: always,
    run: (store) => store.save(),
  },
  {
    id: "toggle-palette",
    label: "Search",
    keys: { mod: true, key: "k" },
    places: ["shortcuts"],
    available: always,
    // Quick open listens for its own keys, so that its open field can close it too.
    run: () => undefined,
  },
  {
    id: "focus-url",
    label: "Focus URL",
    keys: { mod: true, key: "l" },
    places: ["shortcuts"],
    available: always,
    run: () => document.getElementById(URL_FIELD_ID)?.focus(),
  },
  {
    id: "new-request",
    label: "New request",
    keys: { mod: true, shift: false, key: "t" },
    places: ["shortcuts", "quick-open"],
    available: always,
    run: (store) => store.newRequest(),
  },

  {
    id: "close-tab",
    label: "Close tab",
    keys: { mod: true, key: "w" },
    places: ["shortcuts"],
    available: ({ activeTab }) => activeTab !== null,
    run: (store) => {
      if (store.activeTab) store.closeTabs([store.activeTab.id]);
    },
  },
  {
    id: "reopen-tab",
    label: "Reopen closed tab",
    keys: { mod: true, shift: true, key: "t" },
    places: ["shortcuts"],
    available: ({ hasClosedTabs }) => hasClosedTabs,
    run: (store) => {
      const [last] = store.state.closedTabs;
      if (last) store.reopenTabs([last]);
    },
  },
  {
    id: "toggle-pane-layout",
    label: "Stack request and response",
    keys: { mod: true, key: "\\" },
    places: ["shortcuts"],
    available: always,
    run: () => {
      const settings = pageDisplaySettings();
      settings.update({ paneLayout: settings.get().paneLayout === "stacked" ? "side-by-side" : "stacked" });
    },
  },
  {
    id: "shortcuts",
    label: "Shortcuts",
    keys: { key: "?" },
    places: ["shortcuts"],
    available: always,
    run: (store) => store.setShortcuts(true),
  },
  {
    id: "import",
    label: "Import (Postman, OpenAPI, Insomnia, HAR, cURL)",
    keys: null,
    places: ["quick-open"],
    available: always,
    run: (store) => store.setImport(true),
  },
  {
    id: "run-collection",
    label: "Run collection…",
    keys: null,
    places: ["quick-open"],
    available: always,
    run: (store) => store.openRunnerForSelection(),
  },
] as const satisfies readonly Command[];

export type CommandId = (typeof LIST)[number]["id"];
export const COMMANDS: readonly Command<CommandId>[] = LIST;

export function commandById(id: CommandId): Command<CommandId> {
  const command = COMMANDS.find((entry) => entry.id === id);
  if (!command) throw new Error(`no command ${id}`);
  return command;
}

export function commandsIn(place: CommandPlace): Command<CommandId>[] {
  return COMMANDS.filter((command) => command.places.includes(place));
}

export function commandContextOf(store: Pick<StoreValue, "activeTab" | "state">): CommandContext {
  return { activeTab: store.activeTab ?? null, hasClosedTabs: store.state.closedTabs.length > 0 };
}

/** Runs the command if it can run now. */
export function runCommand(id: CommandId, store: StoreValue): void {
  const command = commandById(id);
  if (command.available(commandContextOf(store))) command.run(store);
}
