// A HAR 1.2 recording (what browsers' developer tools save) as a collection:
// one request per entry in a folder per host, and each recorded response as
// a history entry of its request.
import type { Collection } from "../../model/documents";
import { HISTORY_LIMIT } from "../../workbench/state";
import { addRequest } from "../collection/addRequest";
import type { ImportOptions } from "../../model/importResult";
import { type ImportRun, positionKey } from "../collection/importRun";
import { MAX_NAME, Reason } from "../collection/limits";
import { validateName } from "../collection/postmanValues";
import { isRecord, member, readText } from "../text";
import { BODY_LEFT_OUT, recordedEntry } from "./harHistory";
import { readHarRequest } from "./harRequest";

const COOKIES_LEFT_OUT = "cookies are not imported unless you include them";

export function isHar(document: Record<string, unknown>): boolean {
  const log = member(document, "log");
  return isRecord(log) && Array.isArray(member(log, "entries"));
}

function collectionName(log: unknown): string {
  const pages = member(log, "pages");
  const title = Array.isArray(pages) ? readText(member(pages[0], "title")).trim() : "";
  return title !== "" && title.length <= MAX_NAME ? title : "Imported HAR";
}

interface Folder {
  id: string | null;
  next: number;
}

export function importHar(
  document: Record<string, unknown>,
  workspaceId: string,
  run: ImportRun,
  options: ImportOptions,
): string {
  const log = member(document, "log");
  const entries = member(log, "entries") as unknown[];
  const version = readText(member(log, "version")) || "1.2";
  const label = `HAR ${version} · ${entries.length} ${entries.length === 1 ? "entry" : "entries"}`;
  const checked = validateName(collectionName(log), "Imported HAR");
  if (!checked.ok) {
    run.fail("collection", checked.reason);
    return label;
  }
  const collection: Collection = { id: run.collectionId, workspaceId, name: checked.name, sortKey: "z", variables: [] };
  run.addCollection(collection);
  const includeCookies = options.includeCookies === true;
  const folders = new Map<string, Folder>();
  let topPosition = 0;
  let droppedCookies = false;
  let bodiesLeftOut = 0;

  const folderFor = (host: string): Folder => {
    const known = folders.get(host);
    if (known) return known;
    let folder: Folder = { id: null, next: topPosition };
    if (host !== "") {
      const name = validateName(host, "Untitled folder");
      if (name.ok) {
        folder = { id: run.newId("fld"), next: 0 };
        run.addFolder({
          id: folder.id as string,
          collectionId: collection.id,
          parentId: null,
          name: name.name,
          sortKey: positionKey(topPosition++),
        });
      }
    }
    folders.set(host, folder);
    return folder;
  };

  for (const entry of entries) {
    const request = member(entry, "request");
    if (!isRecord(entry) || !isRecord(request)) {
      run.fail("Item", Reason.requestUnreadable);
      continue;
    }
    const notes: string[] = [];
    const parts = readHarRequest(request, includeCookies, (reason) => notes.push(reason));
    droppedCookies ||= parts.droppedCookies;
    const name = `${parts.method} ${parts.path}`.slice(0, MAX_NAME);
    for (const note of notes) run.fail(name, note);
    const folder = folderFor(parts.host);
    const position = folder.id === null ? topPosition++ : folder.next++;
    const { host: _host, path: _path, droppedCookies: _dropped, ...fields } = parts;
    const saved = addRequest(
      run,
      { ...fields, collectionId: collection.id, folderId: folder.id, name, sortKey: positionKey(position) },
      name,
    );
    if (!saved) continue;
    const recorded = recordedEntry(entry, saved, run.newId("his"), includeCookies);
    if (!recorded) continue;
    recorded.entry.workspaceId = workspaceId;
    if (recorded.bodyLeftOut) bodiesLeftOut += 1;
    run.history.push(recorded.entry);
  }
  if (droppedCookies) run.fail("Cookies", COOKIES_LEFT_OUT);
  if (bodiesLeftOut > 0) run.fail(bodiesLeftOut === 1 ? "1 response" : `${bodiesLeftOut} responses`, BODY_LEFT_OUT);
  keepNewest(run);
  return label;
}

/** The history holds a bounded number of entries; the newest recorded ones are kept. */
function keepNewest(run: ImportRun): void {
  run.history.sort((a, b) => (a.at < b.at ? 1 : a.at > b.at ? -1 : 0));
  const over = run.history.length - HISTORY_LIMIT;
  if (over <= 0) return;
  run.history.splice(HISTORY_LIMIT);
  run.fail(
    over === 1 ? "1 response" : `${over} responses`,
    `The history keeps ${HISTORY_LIMIT} entries, so the oldest recorded responses are not kept.`,
  );
}
