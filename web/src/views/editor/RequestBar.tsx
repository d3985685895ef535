// The method, the URL field, Send and Save, with the hint for a typed cURL
// command. On wide windows it stands above the request and the response, so
// the URL gets the width it needs.
import { memo, useCallback, useRef, useState } from "react";
import { startsWithCurl } from "../../interchange/curl/parseCurl";
import type {
  Collection,
  Environment,
  GlobalVariables,
  KeyValueRow,
  RequestDraft,
  ScriptPhase,
} from "../../model/documents";
import type { SchemaOutcome } from "../../workbench/graphqlSchema";
import type { Tab } from "../../workbench/state";
import type { TokenOutcome, TokenProgress } from "../../workbench/tokenOperations";
import { composeUrl, readTypedUrl } from "../../workbench/urlQuery";
import { Button } from "../../ui/button";
import { MethodSelect } from "./MethodSelect";
import { SendGroup } from "./SendGroup";
import { UrlField } from "./UrlField";

export const CURL_HINT = "Looks like a cURL command. Press Enter to import.";

export interface RequestEditorActions {
  patchDraft: (patch: Partial<RequestDraft>) => void;
  importCurl: (command: string) => void;
  save: () => void;
  send: () => void;
  cancel: () => void;
  sendAndDownload: () => void;
  duplicateRequest: (requestId: string) => void;
  setDeprecated: (deprecated: boolean) => void;
  setScript: (phase: ScriptPhase, source: string) => void;
  prepareScripts: () => void;
  /** An OAuth 2.0 token for the draft's own authorisation. */
  getNewToken: (signal: AbortSignal, progress: TokenProgress) => Promise<TokenOutcome>;
  fetchSchema?: () => Promise<SchemaOutcome>;
}

export interface RequestBarProps {
  tab: Tab | null;
  environment: Environment | null;
  collection: Collection | null;
  /** The workspace's globals. */
  globals?: GlobalVariables | null;
  actions: RequestEditorActions;
}

const Bar = memo(function Bar({ tab, environment, collection, globals, actions }: RequestBarProps & { tab: Tab }) {
  const draft = tab.draft;
  const { patchDraft } = actions;
  const curl = startsWithCurl(draft.url);
  // A new, empty draft is for typing its URL.
  const [focusUrl] = useState(() => tab.requestId === undefined && tab.draft.url === "");
  // What was typed last, and the URL and params it made: while the draft still holds those, the
  // field keeps the text as typed (a typed "+" reads as a space in the row, but stays a "+" here).
  const typed = useRef<{ text: string; url: string; params: KeyValueRow[] } | null>(null);
  const latestDraft = useRef(draft);
  latestDraft.current = draft;
  const shownUrl =
    typed.current && typed.current.url === draft.url && typed.current.params === draft.params
      ? typed.current.text
      : composeUrl(draft.url, draft.params);
  const onUrl = useCallback(
    (text: string) => {
      const { params } = latestDraft.current;
      // A cURL command is taken whole on Enter; its own query is not the draft's.
      const read = startsWithCurl(text) ? { url: text, params } : readTypedUrl(text, params);
      typed.current = { text, url: read.url, params: read.params };
      patchDraft(read.params === params ? { url: read.url } : { url: read.url, params: read.params });
    },
    [patchDraft],
  );
  const onMethod = useCallback((method: string) => patchDraft({ method }), [patchDraft]);
  return (
    <div data-slot="request-bar" data-testid="request-bar">
      <div className="flex items-center gap-2 p-3 pb-1">
        <MethodSelect method={draft.method} onChange={onMethod} />
        <UrlField
          value={shownUrl}
          autoFocus={focusUrl}
          onSend={actions.send}
          environment={environment}
          collection={collection}
          globals={globals}
          onChange={onUrl}
          onImportCurl={actions.importCurl}
        />
        <SendGroup
          sending={tab.sending}
          cancelReady={tab.cancelReady}
          blocked={curl}
          onSend={actions.send}
          onCancel={actions.cancel}
          onSendAndDownload={actions.sendAndDownload}
        />
        <Button onClick={actions.save}>Save</Button>
      </div>
      <p data-testid="curl-hint" className="min-h-5 px-3 text-xs text-slate-500 dark:text-slate-400">
        {curl ? CURL_HINT : ""}
      </p>
    </div>
  );
});

export function RequestBar(props: RequestBarProps) {
  if (!props.tab) return null;
  // A bar per tab: what was typed belongs to the tab it was typed in.
  return <Bar key={props.tab.id} {...props} tab={props.tab} />;
}
