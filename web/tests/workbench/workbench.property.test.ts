// Random sequences of what a user does, through the real operations and the
// reducer, with the invariants that keep work from being lost or stranded
// checked after every step. A failure prints the shrunk sequence of steps.
import fc from "fast-check";
import { afterEach, beforeEach, expect, test, vi } from "vitest";
import { importLocally } from "../../src/interchange/collection/importLocally";
import type { Response } from "../../src/model/bridgeRecords";
import { folderAndDescendants } from "../../src/workbench/copies";
import type { Auth, Variable } from "../../src/model/documents";
import { type SavedSnapshot, savedSnapshotOf } from "../../src/workbench/persistence";
import {
  clearSecret,
  type SecretChange,
  secretEditFromInput,
  showsSavedMask,
  toggleSecretMark,
  undoClear,
} from "../../src/workbench/secrets";
import { activeTabOf, type WorkbenchState } from "../../src/workbench/state";
import { harness } from "./harness";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

type SecretStep = { kind: "type"; text: string } | { kind: "empty" } | { kind: "clear" } | { kind: "undo" };

/** What the user does. `pick` chooses among the documents there are at that moment. */
type Step =
  | { do: "new-draft" }
  | { do: "edit-url"; text: string }
  | { do: "save"; answer: "first" | "new" | "cancel" }
  | { do: "create-collection"; name: string }
  | { do: "create-folder"; pick: number; nested: boolean }
  | { do: "copy"; what: "request" | "folder" | "collection"; pick: number }
  | { do: "delete"; what: "request" | "folder" | "collection" | "environment"; pick: number }
  | { do: "import"; secret: string; depth: number }
  | { do: "send" }
  | { do: "open-history"; pick: number }
  | { do: "close-tab" }
  | { do: "reopen-tab" }
  | { do: "focus-tab"; pick: number }
  | { do: "open-request"; pick: number }
  | { do: "bearer"; token: string }
  | { do: "tab-secret"; step: SecretStep }
  | { do: "variable-secret"; pick: number; step: SecretStep | { kind: "untick" } | { kind: "tick" } }
  | { do: "environment"; pick: number };

const word = fc.stringMatching(/^[a-z]{1,6}$/);
const pick = fc.nat({ max: 20 });
const secretStep: fc.Arbitrary<SecretStep> = fc.oneof(
  word.map((text) => ({ kind: "type" as const, text })),
  fc.constant({ kind: "empty" as const }),
  fc.constant({ kind: "clear" as const }),
  fc.constant({ kind: "undo" as const }),
);
// The steps that create, place and remove documents come up more often.
const often = (arbitrary: fc.Arbitrary<Step>) => ({ arbitrary, weight: 3 });
const steps: fc.Arbitrary<Step[]> = fc.array(
  fc.oneof(
    often(fc.constant<Step>({ do: "new-draft" })),
    word.map((text): Step => ({ do: "edit-url", text })),
    often(
      fc.constantFrom<Step>(
        { do: "save", answer: "first" },
        { do: "save", answer: "new" },
        { do: "save", answer: "cancel" },
      ),
    ),
    word.map((name): Step => ({ do: "create-collection", name })),
    often(fc.record({ pick, nested: fc.boolean() }).map((r): Step => ({ do: "create-folder", ...r }))),
    often(
      fc
        .record({ what: fc.constantFrom("request", "folder", "collection" as const), pick })
        .map((r): Step => ({ do: "copy", ...r })),
    ),
    often(
      fc
        .record({ what: fc.constantFrom("request", "folder", "collection", "environment" as const), pick })
        .map((r): Step => ({ do: "delete", ...r })),
    ),
    fc.record({ secret: word, depth: fc.nat({ max: 2 }) }).map((r): Step => ({ do: "import", ...r })),
    fc.constant<Step>({ do: "send" }),
    pick.map((p): Step => ({ do: "open-history", pick: p })),
    fc.constant<Step>({ do: "close-tab" }),
    fc.constant<Step>({ do: "reopen-tab" }),
    pick.map((p): Step => ({ do: "focus-tab", pick: p })),
    often(pick.map((p): Step => ({ do: "open-request", pick: p }))),
    word.map((token): Step => ({ do: "bearer", token })),
    often(secretStep.map((step): Step => ({ do: "tab-secret", step }))),
    often(
      fc
        .record({
          pick,
          step: fc.oneof(secretStep, fc.constant({ kind: "untick" as const }), fc.constant({ kind: "tick" as const })),
        })
        .map((r): Step => ({ do: "variable-secret", ...r })),
    ),
    pick.map((p): Step => ({ do: "environment", pick: p })),
  ),
  { maxLength: 40, size: "large" },
);

/** A Postman collection with folders `depth` deep, a bearer token and a secret variable. */
function postman(secret: string, depth: number): string {
  let items: unknown[] = [
    {
      name: "Who",
      request: {
        method: "GET",
        url: "http://127.0.0.1:9/me",
        auth: { type: "bearer", bearer: [{ key: "token", value: secret }] },
      },
    },
  ];
  for (let level = 0; level < depth; level += 1)
    items = [
      { name: `Level ${level}`, item: items },
      { name: "Side", request: "http://127.0.0.1:9/side" },
    ];
  return JSON.stringify({
    info: { name: "Imported", schema: "https://schema.getpostman.com/json/collection/v2.1.0/collection.json" },
    variable: [{ key: "apiKey", value: `${secret}-key`, type: "secret" }],
    item: items,
  });
}

const answer: Response = {
  status: 200,
  headers: [],
  body: "{}",
  encoding: "utf-8",
  durationMs: 1,
  sizeBytes: 2,
  phases: [],
};

function at<T>(list: readonly T[], index: number): T | undefined {
  return list.length === 0 ? undefined : list[index % list.length];
}

type SecretHolder = {
  value?: string | null;
  hasValue?: boolean;
  secretEdit?: Variable["secretEdit"];
  secretOriginal?: string | null;
};

/** What the secret field gives for one step, or null where the field offers no such thing. */
function secretChange(holder: SecretHolder, step: SecretStep): SecretChange | null {
  const held = { value: holder.value, hasValue: holder.hasValue === true };
  switch (step.kind) {
    case "type":
      return secretEditFromInput(holder.secretOriginal, step.text, held);
    case "empty":
      return secretEditFromInput(holder.secretOriginal, "", held);
    case "clear":
      return holder.hasValue && holder.secretEdit !== "clear"
        ? clearSecret(holder.value ?? null, holder.secretOriginal)
        : null;
    case "undo":
      return holder.secretEdit === "clear" ? undoClear(holder.secretOriginal) : null;
  }
}

function withChange<T extends object>(holder: T, field: string, change: SecretChange): T {
  return {
    ...holder,
    [field]: change.value,
    secretEdit: change.secretEdit,
    ...(change.secretOriginal === undefined ? {} : { secretOriginal: change.secretOriginal }),
  };
}

// The kinds the steps make; an inheriting new draft holds no secret.
const SECRET_FIELD: Partial<Record<Auth["type"], string>> = {
  bearer: "token",
  basic: "password",
  apikey: "value",
};

type Harness = ReturnType<typeof harness>;

async function perform(h: Harness, step: Step): Promise<void> {
  const { ops } = h;
  const state = h.state();
  const tab = activeTabOf(state);
  switch (step.do) {
    case "new-draft":
      return ops.newRequest();
    case "edit-url":
      return ops.patchDraft({ url: `http://127.0.0.1:9/${step.text}` });
    case "save": {
      ops.save();
      const prompt = h.state().savePrompt;
      if (!prompt) return;
      const [first] = h.state().collections;
      if (step.answer === "cancel") return ops.closeSavePrompt();
      const collectionId = step.answer === "first" && first ? first.id : ops.createCollection("Saved here");
      if (collectionId) ops.saveTo(prompt.tabId, { collectionId, folderId: null }, "Saved");
      return;
    }
    case "create-collection":
      ops.createCollection(step.name);
      return;
    case "create-folder": {
      const parent = step.nested ? at(state.folders, step.pick) : undefined;
      const collection = parent ? undefined : at(state.collections, step.pick);
      if (parent) ops.createFolder(parent.collectionId, parent.id, "Inner");
      else if (collection) ops.createFolder(collection.id, null, "Top");
      return;
    }
    case "copy": {
      const list =
        step.what === "request" ? state.requests : step.what === "folder" ? state.folders : state.collections;
      const id = at<{ id: string }>(list, step.pick)?.id;
      if (id === undefined) return;
      if (step.what === "request") ops.duplicateRequest(id);
      else if (step.what === "folder") ops.duplicateFolder(id);
      else ops.duplicateCollection(id);
      return;
    }
    case "delete": {
      const id = deleteTarget(step, state);
      if (id === undefined) return;
      if (step.what === "request") ops.deleteRequest(id);
      else if (step.what === "folder") ops.deleteFolder(id);
      else if (step.what === "collection") ops.deleteCollection(id);
      else ops.deleteEnvironment(id);
      return;
    }
    case "import":
      await ops.importCatalog(postman(step.secret, step.depth));
      return;
    case "send": {
      const sending = ops.send();
      await vi.advanceTimersByTimeAsync(0);
      h.native.finishSend(answer);
      await sending;
      return;
    }
    case "open-history": {
      const entry = at(state.history, step.pick);
      if (entry) ops.openHistory(entry.id);
      return;
    }
    case "close-tab":
      if (tab) ops.closeTabs([tab.id]);
      return;
    case "reopen-tab": {
      const [last] = state.closedTabs;
      if (last) ops.reopenTabs([last]);
      return;
    }
    case "focus-tab": {
      const chosen = at(state.tabs, step.pick);
      if (chosen) ops.focusTab(chosen.id);
      return;
    }
    case "open-request": {
      const request = at(state.requests, step.pick);
      if (request) ops.openRequest(request.id);
      return;
    }
    case "bearer":
      // Choosing Bearer in the auth editor and typing a token.
      return ops.patchDraft({
        auth: { type: "bearer", token: step.token, hasValue: false, secretEdit: "set", secretOriginal: null },
      });
    case "tab-secret": {
      const auth = tab?.draft.auth;
      const field = auth && SECRET_FIELD[auth.type];
      if (!auth || field === undefined) return;
      const change = secretChange(
        { ...auth, value: (auth as unknown as Record<string, string | null>)[field] },
        step.step,
      );
      if (change) ops.patchDraft({ auth: withChange(auth, field, change) });
      return;
    }
    case "variable-secret": {
      const owner = at(
        state.collections.filter((c) => c.variables.length > 0),
        step.pick,
      );
      const row = owner && at(owner.variables, step.pick);
      if (!owner || !row) return;
      let next: Variable | null = null;
      if (step.step.kind === "untick" || step.step.kind === "tick") {
        const toggled = toggleSecretMark(row, step.step.kind === "tick");
        next = toggled.ok ? toggled.row : null;
      } else {
        const change = secretChange(row, step.step);
        next = change ? withChange(row, "value", change) : null;
      }
      if (next)
        ops.saveCollectionVariables(
          owner.id,
          owner.variables.map((v) => (v === row ? (next ?? v) : v)),
        );
      return;
    }
    case "environment": {
      const environment = at(state.environments, step.pick);
      ops.setEnvironment(environment?.id ?? "");
      return;
    }
  }
}

/** The id of the document a delete step chooses. */
function deleteTarget(step: Extract<Step, { do: "delete" }>, state: WorkbenchState): string | undefined {
  const lists = {
    request: state.requests,
    folder: state.folders,
    collection: state.collections,
    environment: state.environments,
  };
  return at<{ id: string }>(lists[step.what], step.pick)?.id;
}

/** The documents a step may take away: what the user deleted, with everything below it. */
function deletedBy(step: Step, before: WorkbenchState): Set<string> {
  const gone = new Set<string>();
  if (step.do !== "delete") return gone;
  const id = deleteTarget(step, before);
  if (id === undefined) return gone;
  gone.add(id);
  if (step.what === "collection") {
    for (const f of before.folders) if (f.collectionId === id) gone.add(f.id);
    for (const r of before.requests) if (r.collectionId === id) gone.add(r.id);
  } else if (step.what === "folder") {
    const below = folderAndDescendants(before.folders, id);
    for (const f of below) gone.add(f);
    for (const r of before.requests) if (r.folderId !== null && below.has(r.folderId)) gone.add(r.id);
  }
  return gone;
}

function documentIds(snapshot: SavedSnapshot): string[] {
  return [snapshot.collections, snapshot.folders, snapshot.requests, snapshot.environments, snapshot.history].flatMap(
    (list) => list.map((document) => document.id),
  );
}

function secretHolders(state: WorkbenchState): SecretHolder[] {
  const ofAuth = (auth: Auth): SecretHolder[] => {
    const field = SECRET_FIELD[auth.type];
    return field === undefined ? [] : [{ ...auth, value: (auth as unknown as Record<string, string | null>)[field] }];
  };
  return [
    ...state.requests.flatMap((request) => ofAuth(request.auth)),
    ...state.tabs.flatMap((tab) => ofAuth(tab.draft.auth)),
    ...[...state.collections, ...state.environments].flatMap((owner) => owner.variables),
  ];
}

function checkInvariants(state: WorkbenchState, before: SavedSnapshot, step: Step, previous: WorkbenchState): void {
  const collections = new Set(state.collections.map((c) => c.id));
  const folders = new Map(state.folders.map((f) => [f.id, f]));
  for (const request of state.requests) {
    expect(collections.has(request.collectionId), `request ${request.id} names a collection that exists`).toBe(true);
    if (request.folderId !== null) {
      expect(
        folders.get(request.folderId)?.collectionId,
        `request ${request.id} is in a folder of its collection`,
      ).toBe(request.collectionId);
    }
  }
  for (const folder of state.folders) {
    expect(collections.has(folder.collectionId), `folder ${folder.id} names a collection that exists`).toBe(true);
    const seen = new Set([folder.id]);
    for (let parent = folder.parentId; parent !== null; ) {
      const up = folders.get(parent);
      expect(up?.collectionId, `folder ${folder.id}'s parents stay in its collection`).toBe(folder.collectionId);
      expect(seen.has(parent), `folder ${folder.id}'s parents form no loop`).toBe(false);
      seen.add(parent);
      parent = up?.parentId ?? null;
    }
  }
  for (const holder of secretHolders(state))
    expect(showsSavedMask(holder), "a secret reads saved without a value").toBe(false);
  const now = new Set(documentIds(savedSnapshotOf(state)));
  const allowed = deletedBy(step, previous);
  for (const id of documentIds(before)) {
    if (!allowed.has(id)) expect(now.has(id), `${id} disappeared without being deleted`).toBe(true);
  }
}

test("no sequence of user actions loses or strands a document or a secret", async () => {
  await fc.assert(
    fc.asyncProperty(steps, async (sequence) => {
      const h = harness(undefined, {
        importLocally: async (workspaceId, text, dryRun) => importLocally(workspaceId, text, dryRun),
      });
      try {
        expect((await h.workbench.start()).ok).toBe(true);
        // Every run starts with something imported, whose secrets the steps can reach.
        for (const step of [{ do: "import", secret: "tok", depth: 1 } as const, ...sequence]) {
          const previous = h.state();
          const before = savedSnapshotOf(previous);
          await perform(h, step);
          checkInvariants(h.state(), before, step, previous);
        }
      } finally {
        h.workbench.dispose();
        vi.clearAllTimers();
      }
    }),
    { numRuns: 150, seed: 1616 },
  );
}, 30_000);
