// A WebSocket tab: the URL with Connect and Disconnect, the request's
// headers, auth and subprotocols, the message being written, and the log.
import { useMemo, useState } from "react";
import type { Collection, Environment, GlobalVariables } from "../../model/documents";
import { isLive, protocolsFromText, socketPartsOf } from "../../model/websocket";
import { globalsOf, type Tab } from "../../workbench/state";
import { Button } from "../../ui/button";
import { Input } from "../../ui/input";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../ui/tabs";
import { useStore } from "../StoreProvider";
import { AuthEditor } from "../auth/AuthEditor";
import type { TokenProgress } from "../../workbench/tokenOperations";
import { RowTable } from "../editor/RowTable";
import { UrlField } from "../editor/UrlField";
import { MethodBadge } from "../sidebar/MethodBadge";
import { useInheritedAuth } from "../workbench/WorkbenchView";
import { MessageComposer } from "./MessageComposer";
import { SocketLogView } from "./SocketLogView";
import { statusText } from "./socketStatus";

interface SocketWorkbenchProps {
  tab: Tab;
  environment: Environment | null;
  collection: Collection | null;
  globals: GlobalVariables | null;
}

function SocketWorkbenchFor({ tab, environment, collection, globals }: SocketWorkbenchProps) {
  const store = useStore();
  const draft = tab.draft;
  const parts = socketPartsOf(draft);
  const status = tab.socket;
  const live = isLive(status);
  const open = status?.phase === "open";
  const [protocolText, setProtocolText] = useState(parts.protocols.join(", "));
  const [section, setSection] = useState("message");
  const connect = () => void store.connectSocket();
  const inherited = useInheritedAuth();
  const { getNewToken } = store;
  const tokens = useMemo(
    () => ({
      getNewToken: (signal: AbortSignal, progress: TokenProgress) =>
        getNewToken({ kind: "tab", tabId: tab.id }, signal, progress),
    }),
    [getNewToken, tab.id],
  );
  return (
    <div data-slot="socket-workbench" data-testid="socket-workbench" className="flex min-h-0 flex-1 flex-col">
      <div className="flex items-center gap-2 p-3 pb-1">
        <MethodBadge method="WS" />
        <UrlField
          value={draft.url}
          environment={environment}
          collection={collection}
          globals={globals}
          onChange={(url) => store.patchDraft({ url })}
          onImportCurl={() => undefined}
          onSend={connect}
        />
        {live ? (
          <Button onClick={() => void store.disconnectSocket()}>Disconnect</Button>
        ) : (
          <Button variant="primary" onClick={connect}>
            Connect
          </Button>
        )}
        <Button onClick={store.save}>Save</Button>
      </div>
      <p
        data-testid="socket-status"
        data-phase={status?.phase ?? "idle"}
        role="status"
        className={`min-h-5 px-3 text-xs ${status?.phase === "failed" || (status?.phase === "closed" && status.ended.error) ? "text-red-600" : "text-slate-500"}`}
      >
        {statusText(status)}
      </p>
      <div className="flex min-h-0 flex-1">
        <div className="flex min-h-0 w-1/2 flex-col border-r border-slate-200 dark:border-slate-800">
          <Tabs value={section} onValueChange={setSection} className="flex min-h-0 flex-1 flex-col">
            <TabsList aria-label="Connection parts">
              <TabsTrigger value="message">Message</TabsTrigger>
              <TabsTrigger value="headers">Headers</TabsTrigger>
              <TabsTrigger value="auth">Auth</TabsTrigger>
              <TabsTrigger value="protocols">Subprotocols</TabsTrigger>
            </TabsList>
            <TabsContent value="message" className="flex min-h-0 flex-1 flex-col">
              <MessageComposer
                compose={parts.compose}
                saved={parts.saved}
                open={open}
                onCompose={store.setSocketCompose}
                onSend={() => store.sendSocketMessage(parts.compose)}
                onPing={() => void store.pingSocket()}
                onKeep={store.keepSocketMessage}
                onUse={store.useSocketMessage}
                onRemove={store.removeSocketMessage}
              />
            </TabsContent>
            <TabsContent value="headers" className="min-h-0 flex-1 overflow-auto">
              <RowTable label="Headers" rows={draft.headers} onChange={(headers) => store.patchDraft({ headers })} />
            </TabsContent>
            <TabsContent value="auth" className="min-h-0 flex-1 overflow-auto">
              <AuthEditor
                auth={draft.auth}
                onChange={(auth) => store.patchDraft({ auth })}
                inherited={inherited}
                tokens={tokens}
              />
            </TabsContent>
            <TabsContent value="protocols" className="flex flex-col gap-2 p-3">
              <Input
                aria-label="Subprotocols"
                placeholder="chat, json"
                value={protocolText}
                onChange={(event) => {
                  setProtocolText(event.target.value);
                  store.setSocketProtocols(protocolsFromText(event.target.value));
                }}
              />
              <p className="text-xs text-slate-500">Offered in this order; the server picks one or none.</p>
            </TabsContent>
          </Tabs>
        </div>
        <div className="flex min-h-0 w-1/2 flex-col">
          <SocketLogView log={store.socketLog(tab.id)} onClear={() => store.clearSocketLog(tab.id)} />
        </div>
      </div>
    </div>
  );
}

export function SocketWorkbench(props: SocketWorkbenchProps) {
  // One per tab: what was typed belongs to the tab it was typed in.
  return <SocketWorkbenchFor key={props.tab.id} {...props} />;
}

/** The active tab's, when it is a WebSocket request. */
export function ConnectedSocketWorkbench() {
  const store = useStore();
  const tab = store.activeTab;
  if (!tab) return null;
  const collection = store.state.collections.find((item) => item.id === tab.draft.collectionId) ?? null;
  return (
    <SocketWorkbench
      tab={tab}
      environment={store.environment}
      collection={collection}
      globals={globalsOf(store.state)}
    />
  );
}
