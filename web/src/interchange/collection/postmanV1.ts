// A Postman v1 collection (`requests`, `order`, `folders`) rewritten as the
// v2.1 document it stands for, so one walk reads both.
import { isRecord, member, readText } from "../text";

type Json = Record<string, unknown>;

/** Old exports name the helper instead of writing an `auth` object. */
const HELPER_TYPES: Record<string, string> = {
  basicAuth: "basic",
  bearerAuth: "bearer",
  digestAuth: "digest",
  oAuth1: "oauth1",
  oAuth2: "oauth2",
  hawkAuth: "hawk",
  awsSigV4: "awsv4",
};

/** A v1 file: no `info`, a list of requests. */
export function isPostmanV1(document: unknown): document is Json {
  return isRecord(document) && !isRecord(member(document, "info")) && Array.isArray(member(document, "requests"));
}

function ids(value: unknown): string[] {
  return Array.isArray(value) ? value.map((id) => readText(id)) : [];
}

function headerRows(request: Json): unknown[] {
  const data = member(request, "headerData");
  if (Array.isArray(data)) return data;
  // "Key: value" lines; a line written as "// Key: value" is a disabled header.
  return readText(member(request, "headers"))
    .split("\n")
    .filter((line) => line.trim() !== "")
    .map((line) => {
      const disabled = line.trimStart().startsWith("//");
      const text = disabled ? line.trimStart().slice(2) : line;
      const at = text.indexOf(":");
      return at < 0
        ? { key: text.trim(), value: "", disabled }
        : { key: text.slice(0, at).trim(), value: text.slice(at + 1).trim(), disabled };
    });
}

/** v1 rows say `enabled`; v2 says `disabled`. */
function rows(value: unknown): unknown[] {
  if (!Array.isArray(value)) return [];
  return value.map((row) => (isRecord(row) && row.enabled === false ? { ...row, disabled: true } : row));
}

function body(request: Json): Json | undefined {
  const mode = readText(member(request, "dataMode"));
  switch (mode) {
    case "raw": {
      const options = member(request, "dataOptions");
      return { mode: "raw", raw: readText(member(request, "rawModeData")), ...(isRecord(options) ? { options } : {}) };
    }
    case "urlencoded":
      return { mode: "urlencoded", urlencoded: rows(member(request, "data")) };
    case "params":
      return { mode: "formdata", formdata: rows(member(request, "data")) };
    case "":
      return undefined;
    default:
      return { mode };
  }
}

function auth(owner: Json): unknown {
  if (isRecord(member(owner, "auth"))) return owner.auth;
  const type = HELPER_TYPES[readText(member(owner, "currentHelper"))];
  if (type === undefined) return undefined;
  return { type, [type]: member(owner, "helperAttributes") ?? {} };
}

function events(owner: Json): unknown[] {
  const listed = member(owner, "events");
  if (Array.isArray(listed)) return listed;
  const made: unknown[] = [];
  const pre = member(owner, "preRequestScript");
  const tests = member(owner, "tests");
  if (typeof pre === "string") made.push({ listen: "prerequest", script: { exec: pre.split("\n") } });
  if (typeof tests === "string") made.push({ listen: "test", script: { exec: tests.split("\n") } });
  return made;
}

function item(request: Json): Json {
  const url = readText(member(request, "url"));
  const query = member(request, "queryParams");
  return {
    name: member(request, "name"),
    event: events(request),
    request: {
      method: member(request, "method"),
      url: Array.isArray(query) && query.length > 0 ? { raw: url, query: rows(query) } : url,
      header: headerRows(request),
      body: body(request),
      auth: auth(request),
    },
  };
}

export function fromPostmanV1(document: Json): Json {
  const requests = new Map<string, Json>();
  for (const request of member(document, "requests") as unknown[]) {
    if (isRecord(request)) requests.set(readText(request.id), request);
  }
  const folders = new Map<string, Json>();
  for (const folder of Array.isArray(document.folders) ? document.folders : []) {
    if (isRecord(folder)) folders.set(readText(folder.id), folder);
  }
  const placed = new Set<string>();
  const nested = new Set(Array.from(folders.values()).flatMap((folder) => ids(folder.folders_order)));

  const items = (folderIds: string[], requestIds: string[], seen: Set<string>): unknown[] => {
    const list: unknown[] = [];
    for (const id of folderIds) {
      const folder = folders.get(id);
      // A folder listed inside itself, or twice, is read once.
      if (!folder || seen.has(id)) continue;
      const inside = new Set(seen).add(id);
      list.push({
        name: folder.name,
        auth: auth(folder),
        event: events(folder),
        item: items(ids(folder.folders_order), ids(folder.order), inside),
      });
    }
    for (const id of requestIds) {
      const request = requests.get(id);
      if (!request || placed.has(id)) continue;
      placed.add(id);
      list.push(item(request));
    }
    return list;
  };

  const topFolders = Array.isArray(document.folders_order)
    ? ids(document.folders_order)
    : Array.from(folders.keys()).filter((id) => !nested.has(id));
  const top = items(topFolders, ids(document.order), new Set());
  // Requests no list names still belong to the collection.
  for (const [id, request] of requests) if (!placed.has(id)) top.push(item(request));
  return {
    info: { name: member(document, "name"), description: member(document, "description") },
    item: top,
    auth: auth(document),
    event: events(document),
    variable: member(document, "variables") ?? member(document, "variable"),
  };
}
