// The request editor and the response viewer of the active tab, side by side,
// connected to the workbench store.
import { useCallback, useMemo } from "react";
import type { ScriptPhase } from "../../model/documents";
import { globalsOf } from "../../workbench/state";
import { inheritedAuth } from "../../workbench/inheritedAuth";
import type { TokenProgress } from "../../workbench/tokenOperations";
import { useStore } from "../StoreProvider";
import { RequestBar, type RequestEditorActions } from "../editor/RequestBar";
import { RequestEditor } from "../editor/RequestEditor";
import { formatClient } from "../viewer/formatClient";
import { ResponsePane } from "../viewer/ResponsePane";
import type { RevealScript } from "../scripts/ConsolePanel";
import { ResponseSummary } from "../viewer/ResponseSummary";
import { downloadResponseBody } from "./saveBody";
import { useSendAndDownload } from "./useSendAndDownload";

export function useEditorActions(): RequestEditorActions {
  const store = useStore();
  const {
    patchDraft,
    importCurl,
    save,
    send,
    cancel,
    duplicateRequest,
    setDeprecated,
    setScript,
    prepareScripts,
    getNewToken,
    fetchGraphqlSchema,
  } = store;
  const sending = useSendAndDownload(store.activeTab, send, downloadResponseBody);
  const tabId = store.activeTab?.id ?? "";
  return useMemo(
    () => ({
      patchDraft,
      importCurl,
      save,
      send: sending.send,
      cancel,
      sendAndDownload: sending.sendAndDownload,
      duplicateRequest,
      setDeprecated,
      setScript: (phase: ScriptPhase, source: string) => setScript("request", "", phase, source),
      prepareScripts,
      getNewToken: (signal: AbortSignal, progress: TokenProgress) =>
        getNewToken({ kind: "tab", tabId }, signal, progress),
      fetchSchema: fetchGraphqlSchema,
    }),
    [
      patchDraft,
      importCurl,
      save,
      sending,
      cancel,
      duplicateRequest,
      setDeprecated,
      setScript,
      prepareScripts,
      getNewToken,
      tabId,
      fetchGraphqlSchema,
    ],
  );
}

function useEditorProps() {
  const store = useStore();
  const actions = useEditorActions();
  const tab = store.activeTab;
  const collection = tab ? (store.state.collections.find((item) => item.id === tab.draft.collectionId) ?? null) : null;
  return { tab, environment: store.environment, collection, globals: globalsOf(store.state), actions };
}

/** What the active draft's place gives a request that inherits its authorisation. */
export function useInheritedAuth() {
  const store = useStore();
  const tab = store.activeTab;
  const { collections, folders } = store.state;
  const collectionId = tab?.draft.collectionId ?? "";
  const folderId = tab?.draft.folderId ?? null;
  return useMemo(
    () => inheritedAuth({ collectionId, folderId }, { collections, folders }),
    [collectionId, folderId, collections, folders],
  );
}

/** The request's parts; with `withBar`, the method and URL row too (where no bar stands above the panes). */
export function ConnectedRequestEditor({ withBar = true }: { withBar?: boolean }) {
  const store = useStore();
  return (
    <RequestEditor
      {...useEditorProps()}
      inherited={useInheritedAuth()}
      withBar={withBar}
      scriptFocus={store.state.scriptFocus}
    />
  );
}

export function ConnectedRequestBar() {
  return <RequestBar {...useEditorProps()} />;
}

export function ConnectedResponsePane() {
  const store = useStore();
  const { focusScript, setMode } = store;
  const onRevealScript = useCallback<RevealScript>(
    (source, line, column) =>
      focusScript({ owner: source.owner, ownerId: source.ownerId, phase: source.phase, line, column }),
    [focusScript],
  );
  const openEnvironment = useCallback(() => setMode("environments"), [setMode]);
  return (
    <ResponsePane
      tab={store.activeTab}
      client={formatClient()}
      onRetry={store.send}
      onCancel={store.cancel}
      onDownload={downloadResponseBody}
      onRevealScript={onRevealScript}
      onOpenEnvironment={openEnvironment}
    />
  );
}

export function ConnectedResponseSummary() {
  return <ResponseSummary tab={useStore().activeTab} />;
}
