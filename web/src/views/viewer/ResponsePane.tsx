// The right-hand pane: what came back for the active tab's last send.
import { memo, type ReactNode } from "react";
import type { Tab, TabResponse } from "../../workbench/state";
import { UNKNOWN_VARIABLE_CODE } from "../../workbench/variables";
import { ConsolePanel, type RevealScript } from "../scripts/ConsolePanel";
import { Button } from "../../ui/button";
import { Spinner } from "../../ui/spinner";
import type { FormatClient } from "./formatClient";
import { ResponseBody } from "./ResponseBody";
import { StatusStrip } from "./StatusStrip";
import { EventLogView } from "./stream/EventLogView";
import { StreamingBody } from "./stream/StreamingBody";
import { TransferProgress } from "./TransferProgress";

export interface ResponsePaneProps {
  tab: Tab | null;
  client: FormatClient;
  onRetry: () => void;
  onCancel: () => void;
  onDownload: (response: TabResponse) => void;
  onRevealScript: RevealScript;
  /** For a reference no variable answers: where the variable would be added. */
  onOpenEnvironment: () => void;
}

function Centred({ children }: { children: ReactNode }) {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center text-sm text-slate-500 dark:text-slate-400">
      {children}
    </div>
  );
}

function Body({
  tab,
  client,
  onRetry,
  onCancel,
  onDownload,
  onRevealScript,
  onOpenEnvironment,
}: ResponsePaneProps & { tab: Tab }) {
  if (tab.error && tab.stream) {
    // What came before a cancel or a failure stays in view, under what ended it.
    return (
      <div className="flex h-full min-h-0 flex-col">
        <div className="flex items-center gap-3 border-b border-slate-200 px-3 py-2 text-sm dark:border-slate-800">
          <p data-testid="response-error" className="text-slate-700 dark:text-slate-200">
            {tab.error.message}
          </p>
          <Button
            size="sm"
            className="ml-auto"
            onClick={() => {
              if (!tab.sending) onRetry();
            }}
          >
            Retry
          </Button>
        </div>
        <StreamingBody stream={tab.stream} onCancel={null} />
      </div>
    );
  }
  if (tab.error) {
    const failed = tab.error.code === "script" ? tab.scriptReport?.failure : undefined;
    return (
      <Centred>
        <p data-testid="response-error" className="max-w-md text-slate-700 dark:text-slate-200">
          {tab.error.message}
        </p>
        {failed && failed.failure.line > 0 ? (
          <button
            type="button"
            className="text-xs underline"
            onClick={() => onRevealScript(failed.source, failed.failure.line, failed.failure.column)}
          >
            Show in the script
          </button>
        ) : null}
        <div className="flex gap-2">
          {tab.error.code === UNKNOWN_VARIABLE_CODE ? (
            <Button variant="primary" onClick={onOpenEnvironment}>
              Open environment
            </Button>
          ) : null}
          <Button
            onClick={() => {
              if (!tab.sending) onRetry();
            }}
          >
            Retry
          </Button>
        </div>
      </Centred>
    );
  }
  if (tab.sending && tab.stream) {
    return <StreamingBody stream={tab.stream} onCancel={onCancel} progress={tab.progress} />;
  }
  if (tab.sending && tab.progress) {
    return (
      <Centred>
        <TransferProgress progress={tab.progress} onCancel={onCancel} />
      </Centred>
    );
  }
  if (tab.sending && !tab.response) {
    return (
      <Centred>
        <span className="flex items-center gap-2">
          <Spinner />
          Sending
        </span>
      </Centred>
    );
  }
  if (!tab.response && tab.historyMeta) {
    return (
      <div className="flex h-full flex-col">
        <StatusStrip {...tab.historyMeta} />
        <p className="px-3 text-sm text-slate-500 dark:text-slate-400">
          {tab.historyMeta.events
            ? "History keeps the status, time, size and the latest events. The body is not stored."
            : "History keeps the status, time and size. The body is not stored."}
        </p>
        {tab.historyMeta.events ? (
          <EventLogView
            events={tab.historyMeta.events.items}
            dropped={tab.historyMeta.events.dropped}
            raw={null}
            live={false}
          />
        ) : null}
      </div>
    );
  }
  if (!tab.response) return <Centred>Send a request to see the response.</Centred>;
  if (tab.response.bodyState === "away") {
    return (
      <Centred>
        <span data-testid="body-returning" className="flex items-center gap-2">
          <Spinner />
          Loading the response
        </span>
      </Centred>
    );
  }
  return (
    <ResponseBody
      response={tab.response}
      client={client}
      onDownload={onDownload}
      report={tab.scriptReport}
      onRevealScript={onRevealScript}
    />
  );
}

function Pane(props: ResponsePaneProps) {
  const { tab } = props;
  if (!tab) return <Centred>Response</Centred>;
  const report = tab.sending ? null : tab.scriptReport;
  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="flex min-h-0 flex-1 flex-col">
        <Body {...props} tab={tab} />
      </div>
      {report ? <ConsolePanel key={tab.id} report={report} onReveal={props.onRevealScript} /> : null}
    </div>
  );
}

/** What the pane draws from a tab; a keystroke in the editor changes none of it. */
function sameShown(before: ResponsePaneProps, after: ResponsePaneProps): boolean {
  const a = before.tab;
  const b = after.tab;
  const sameTab =
    a === b ||
    (a !== null &&
      b !== null &&
      a.id === b.id &&
      a.sending === b.sending &&
      a.progress === b.progress &&
      a.stream === b.stream &&
      a.response === b.response &&
      a.error === b.error &&
      a.historyMeta === b.historyMeta &&
      a.scriptReport === b.scriptReport);
  return (
    sameTab &&
    before.client === after.client &&
    before.onRetry === after.onRetry &&
    before.onCancel === after.onCancel &&
    before.onDownload === after.onDownload &&
    before.onRevealScript === after.onRevealScript &&
    before.onOpenEnvironment === after.onOpenEnvironment
  );
}

export const ResponsePane = memo(Pane, sameShown);
