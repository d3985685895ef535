// The left-hand pane: edits the active tab's draft and starts sends. It holds
// no request state of its own; every change goes out as a draft patch.
import { memo, type ReactNode, useCallback, useMemo, useRef, useState } from "react";
import { startsWithCurl } from "../../interchange/curl/parseCurl";
import type { Auth, Collection, Environment, KeyValueRow, RequestBody, RequestDraft } from "../../model/documents";
import { pathVariableRows } from "../../model/pathVariables";
import type { Tab } from "../../workbench/state";
import { composeUrl, readTypedUrl } from "../../workbench/urlQuery";
import { Button } from "../../ui/button";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../ui/tabs";
import { AuthEditor } from "./AuthEditor";
import { BodyEditor } from "./BodyEditor";
import { bodyCount, rowCount } from "./counts";
import { MethodSelect } from "./MethodSelect";
import { MoreMenu } from "./MoreMenu";
import { RowTable } from "./RowTable";
import { SendGroup } from "./SendGroup";
import type { SnippetTarget } from "../../interchange/snippets/builders";
import { SnippetDialog } from "./SnippetDialog";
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
}

export interface RequestEditorProps {
  tab: Tab | null;
  environment: Environment | null;
  collection: Collection | null;
  actions: RequestEditorActions;
}

interface EditorProps extends RequestEditorProps {
  tab: Tab;
  codeTarget: SnippetTarget;
  onCodeTarget: (target: SnippetTarget) => void;
}

function Count({ value }: { value: number }) {
  if (value === 0) return null;
  return (
    <span
      data-slot="tab-count"
      className="rounded-full bg-slate-200 px-1.5 text-[11px] leading-4 font-medium text-slate-700 tabular-nums dark:bg-slate-700 dark:text-slate-200"
    >
      {value}
    </span>
  );
}

function Section({ value, children }: { value: string; children: ReactNode }) {
  return (
    <TabsContent value={value} className="min-h-0 flex-1 overflow-auto">
      <div className="max-w-[48rem] p-3">{children}</div>
    </TabsContent>
  );
}

const Editor = memo(function Editor({ tab, environment, collection, actions, codeTarget, onCodeTarget }: EditorProps) {
  const draft = tab.draft;
  const [section, setSection] = useState("params");
  // A new, empty draft is for typing its URL.
  const [focusUrl] = useState(() => tab.requestId === undefined && tab.draft.url === "");
  const [codeOpen, setCodeOpen] = useState(false);
  const { patchDraft } = actions;
  const curl = startsWithCurl(draft.url);
  const variables = useMemo(
    () => [...(environment?.variables ?? []), ...(collection?.variables ?? [])],
    [environment, collection],
  );

  const onParams = useCallback((params: KeyValueRow[]) => patchDraft({ params }), [patchDraft]);
  const onPathVariables = useCallback((pathVariables: KeyValueRow[]) => patchDraft({ pathVariables }), [patchDraft]);
  const pathVariables = useMemo(
    () => pathVariableRows(draft.url, draft.pathVariables),
    [draft.url, draft.pathVariables],
  );
  const onHeaders = useCallback((headers: KeyValueRow[]) => patchDraft({ headers }), [patchDraft]);
  const onBody = useCallback((body: RequestBody) => patchDraft({ body }), [patchDraft]);
  const onAuth = useCallback((auth: Auth) => patchDraft({ auth }), [patchDraft]);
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
    <section
      data-slot="request-editor"
      data-testid="request-editor"
      aria-label="Request"
      className="flex h-full min-h-0 flex-col"
    >
      <div className="flex items-center gap-2 p-3 pb-1">
        <MethodSelect method={draft.method} onChange={onMethod} />
        <UrlField
          value={shownUrl}
          autoFocus={focusUrl}
          onSend={actions.send}
          environment={environment}
          collection={collection}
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
      <Tabs value={section} onValueChange={setSection} className="min-h-0 flex-1">
        <div className="flex items-center border-b border-slate-200 px-2 dark:border-slate-800">
          <TabsList aria-label="Request parts">
            <TabsTrigger value="params">
              Params <Count value={rowCount(draft.params)} />
            </TabsTrigger>
            <TabsTrigger value="headers">
              Headers <Count value={rowCount(draft.headers)} />
            </TabsTrigger>
            <TabsTrigger value="body">
              Body <Count value={bodyCount(draft.body)} />
            </TabsTrigger>
            <TabsTrigger value="auth">Auth</TabsTrigger>
          </TabsList>
          <div className="ml-auto">
            <MoreMenu
              requestId={tab.requestId}
              deprecated={draft.deprecated === true}
              onCode={() => setCodeOpen(true)}
              onDuplicate={actions.duplicateRequest}
              onSetDeprecated={actions.setDeprecated}
            />
          </div>
        </div>
        <Section value="params">
          <RowTable label="Params" rows={draft.params} onChange={onParams} />
          {pathVariables.length > 0 ? (
            <div className="mt-4">
              <h3 className="mb-1 text-xs font-medium text-slate-500 dark:text-slate-400">Path variables</h3>
              <RowTable label="Path variables" rows={pathVariables} onChange={onPathVariables} />
            </div>
          ) : null}
        </Section>
        <Section value="headers">
          <RowTable label="Headers" rows={draft.headers} onChange={onHeaders} />
        </Section>
        <Section value="body">
          <BodyEditor body={draft.body} onChange={onBody} />
        </Section>
        <Section value="auth">
          <AuthEditor auth={draft.auth} onChange={onAuth} />
        </Section>
      </Tabs>
      <SnippetDialog
        open={codeOpen}
        onOpenChange={setCodeOpen}
        target={codeTarget}
        onTargetChange={onCodeTarget}
        request={draft}
        variables={variables}
      />
    </section>
  );
});

export function RequestEditor(props: RequestEditorProps) {
  // The snippet language chosen stays chosen while the editor is open, across tabs.
  const [codeTarget, setCodeTarget] = useState<SnippetTarget>("curl");
  if (!props.tab) return <section data-slot="request-editor" aria-label="Request" className="h-full" />;
  // A new editor per tab: its open section belongs to the tab it shows.
  return <Editor key={props.tab.id} {...props} tab={props.tab} codeTarget={codeTarget} onCodeTarget={setCodeTarget} />;
}
