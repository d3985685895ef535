// The active tab's request editor and response pane: side by side in a split
// on wide windows, one at a time on narrow ones.
import { useRef, useState } from "react";
import type { GroupImperativeHandle } from "react-resizable-panels";
import { SPLIT_KEY, writeText } from "../../native/storage";
import { useStore } from "../StoreProvider";
import { activeTabOf } from "../../workbench/state";
import { ResizableGroup, ResizableHandle, ResizablePanel } from "../../ui/resizable";
import { useDisplaySettings } from "../settings/displaySettings";
import { ConnectedSocketWorkbench } from "../socket/SocketWorkbench";
import { ConnectedRequestBar, ConnectedRequestEditor, ConnectedResponsePane } from "../workbench/WorkbenchView";
import { clampSplit, DEFAULT_SPLIT, readSplit } from "./preferences";
import { useFrameServices } from "./services";

const percent = (share: number) => `${share * 100}%`;

export function RequestResponse({ wide }: { wide: boolean }) {
  const { storage } = useFrameServices();
  const { state } = useStore();
  const [initialSplit] = useState(() => readSplit(storage));
  const group = useRef<GroupImperativeHandle | null>(null);
  const { paneLayout } = useDisplaySettings();
  const stacked = paneLayout === "stacked";

  if (activeTabOf(state)?.draft.kind === "websocket") return <ConnectedSocketWorkbench />;
  if (!wide) {
    return (
      <div className="flex min-h-0 flex-1 flex-col">
        {state.mobilePane === "response" ? <ConnectedResponsePane /> : <ConnectedRequestEditor />}
      </div>
    );
  }
  return (
    <div data-testid="request-response" data-layout={paneLayout} className="flex min-h-0 flex-1 flex-col">
      <ConnectedRequestBar />
      <ResizableGroup
        // A new group when the panes turn, so each orientation starts from the stored share.
        key={paneLayout}
        groupRef={group}
        orientation={stacked ? "vertical" : "horizontal"}
        className="min-h-0 flex-1"
        onLayoutChanged={(layout, meta) => {
          const share = layout.request;
          if (meta.isUserInteraction && share !== undefined)
            writeText(storage, SPLIT_KEY, String(clampSplit(share / 100)));
        }}
      >
        <ResizablePanel id="request" defaultSize={percent(initialSplit)} minSize="28%" maxSize="72%">
          <ConnectedRequestEditor withBar={false} />
        </ResizablePanel>
        <ResizableHandle
          across={stacked}
          aria-label="Resize request and response"
          disableDoubleClick
          onDoubleClick={() => {
            group.current?.setLayout({ request: DEFAULT_SPLIT * 100, response: (1 - DEFAULT_SPLIT) * 100 });
            writeText(storage, SPLIT_KEY, String(DEFAULT_SPLIT));
          }}
        />
        <ResizablePanel id="response" minSize="28%">
          <div className="flex h-full min-h-0 flex-col">
            <ConnectedResponsePane />
          </div>
        </ResizablePanel>
      </ResizableGroup>
    </div>
  );
}
