import type { Tab } from "../../workbench/state";

/** How a recently closed tab is listed: its name, else its URL, else "Untitled". */
export function closedTabLabel(tab: Tab): string {
  const name = tab.name.trim();
  if (name !== "" && name !== "Untitled") return tab.name;
  const url = tab.draft.url.trim();
  return url !== "" ? url : "Untitled";
}
