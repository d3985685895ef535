// The left-hand pane: edits the active tab's draft and starts sends. It holds
// no request state of its own; every change goes out as a draft patch.
import { memo, type ReactNode, useCallback, useEffect, useMemo, useState } from "react";
import type { Auth, KeyValueRow, RequestBody } from "../../model/documents";
import type { RequestSettings } from "../../model/transport";
import { pathVariableRows } from "../../model/pathVariables";
import type { ScriptFocus, Tab } from "../../workbench/state";
import { ScriptsPanel } from "../scripts/ScriptsPanel";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../ui/tabs";
import type { ResolvedAuth } from "../../workbench/inheritedAuth";
import { AuthEditor } from "../auth/AuthEditor";
import { BodyEditor } from "./BodyEditor";
import { bodyCount, rowCount, scriptCount } from "./counts";
import { MoreMenu } from "./MoreMenu";
import { RequestBar, type RequestBarProps } from "./RequestBar";
import { RowTable } from "./RowTable";
import { SettingsEditor } from "./SettingsEditor";
import type { SnippetTarget } from "../../interchange/snippets/builders";
import { SnippetDialog } from "./SnippetDialog";
import { TemplateVariablesContext } from "./TemplateField";

export interface RequestEditorProps extends RequestBarProps {
  /** What the draft's place gives a request that inherits its authorisation. */
  inherited: ResolvedAuth;
  /** The method, URL and send row at the top: left out where it stands above the split. */
  withBar?: boolean;
  /** A place in this request's scripts to show. */
  scriptFocus?: ScriptFocus | null;
}

interface EditorProps extends Omit<RequestEditorProps, "tab"> {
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

const Editor = memo(function Editor({
  tab,
  environment,
  collection,
  globals,
  inherited,
  actions,
  codeTarget,
  onCodeTarget,
  withBar = true,
  scriptFocus,
}: EditorProps) {
  const draft = tab.draft;
  const [section, setSection] = useState("params");
  const focusSerial = scriptFocus?.serial;
  useEffect(() => {
    if (focusSerial !== undefined) setSection("scripts");
  }, [focusSerial]);
  const [codeOpen, setCodeOpen] = useState(false);
  const { patchDraft } = actions;
  const variables = useMemo(
    () => [...(environment?.variables ?? []), ...(collection?.variables ?? []), ...(globals?.variables ?? [])],
    [environment, collection, globals],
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
  const tokens = useMemo(() => ({ getNewToken: actions.getNewToken }), [actions.getNewToken]);
  // The snippets show what is sent: an inherited authorisation too.
  const snippetRequest = useMemo(
    () => ({ ...draft, auth: draft.auth.type === "inherit" ? inherited.auth : draft.auth }),
    [draft, inherited],
  );
  const onSettings = useCallback((settings: RequestSettings) => patchDraft({ settings }), [patchDraft]);

  const templateVariables = useMemo(
    () => ({ environment, collection, globals: globals ?? null }),
    [environment, collection, globals],
  );

  return (
    <TemplateVariablesContext.Provider value={templateVariables}>
      <section
        data-slot="request-editor"
        data-testid="request-editor"
        aria-label="Request"
        className="flex h-full min-h-0 flex-col"
      >
        {withBar ? (
          <RequestBar tab={tab} environment={environment} collection={collection} globals={globals} actions={actions} />
        ) : null}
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
              <TabsTrigger value="scripts">
                Scripts <Count value={scriptCount(draft)} />
              </TabsTrigger>
              <TabsTrigger value="settings">Settings</TabsTrigger>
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
            <BodyEditor body={draft.body} onChange={onBody} method={draft.method} onFetchSchema={actions.fetchSchema} />
          </Section>
          <Section value="auth">
            <AuthEditor auth={draft.auth} onChange={onAuth} inherited={inherited} tokens={tokens} />
          </Section>
          <Section value="scripts">
            <ScriptsPanel
              scripts={draft.scripts}
              ownerName={tab.name}
              onChange={actions.setScript}
              waitsForTrust={collection?.scriptTrust !== "allowed"}
              focus={scriptFocus ?? null}
              onOpen={actions.prepareScripts}
            />
          </Section>
          <Section value="settings">
            <SettingsEditor settings={draft.settings} onChange={onSettings} />
          </Section>
        </Tabs>
        <SnippetDialog
          open={codeOpen}
          onOpenChange={setCodeOpen}
          target={codeTarget}
          onTargetChange={onCodeTarget}
          request={snippetRequest}
          variables={variables}
        />
      </section>
    </TemplateVariablesContext.Provider>
  );
});

export function RequestEditor(props: RequestEditorProps) {
  // The snippet language chosen stays chosen while the editor is open, across tabs.
  const [codeTarget, setCodeTarget] = useState<SnippetTarget>("curl");
  if (!props.tab) return <section data-slot="request-editor" aria-label="Request" className="h-full" />;
  // A new editor per tab: its open section belongs to the tab it shows.
  return <Editor key={props.tab.id} {...props} tab={props.tab} codeTarget={codeTarget} onCodeTarget={setCodeTarget} />;
}
