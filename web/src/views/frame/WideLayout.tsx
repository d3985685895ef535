// Wide windows: the sidebar and the main column in a resizable split, the
// status bar across the bottom.
import { useEffect, useRef, useState } from "react";
import type { PanelImperativeHandle } from "react-resizable-panels";
import { SIDEBAR_WIDTH_KEY, writeText } from "../../native/storage";
import { useStore } from "../StoreProvider";
import { ResizableGroup, ResizableHandle, ResizablePanel } from "../../ui/resizable";
import { FrameSidebar } from "./FrameSidebar";
import { MainColumn } from "./MainColumn";
import {
  COLLAPSED_SIDEBAR_WIDTH,
  clampSidebarWidth,
  DEFAULT_SIDEBAR_WIDTH,
  maxSidebarWidth,
  MIN_SIDEBAR_WIDTH,
  readSidebarWidth,
  REMEMBERED_SIDEBAR_MIN,
} from "./preferences";
import { useFrameServices } from "./services";
import type { SettingsSection } from "./settingsSections";
import { StatusBar } from "./StatusBar";
import { useWindowWidth } from "./useWindowWidth";

export interface LayoutProps {
  section: SettingsSection;
  onSection: (section: SettingsSection) => void;
}

export function WideLayout({ section, onSection }: LayoutProps) {
  const store = useStore();
  const { storage } = useFrameServices();
  const windowWidth = useWindowWidth();
  const [initialWidth] = useState(() => readSidebarWidth(storage, window.innerWidth));
  const sidebar = useRef<PanelImperativeHandle | null>(null);
  const panelOpen = store.state.panelOpen;
  const latestOpen = useRef(panelOpen);
  latestOpen.current = panelOpen;
  const { setPanel } = store;

  // The panel state drives the sidebar; the resulting resize reports nothing back.
  useEffect(() => {
    const handle = sidebar.current;
    if (!handle) return;
    if (!panelOpen && !handle.isCollapsed()) handle.collapse();
    if (panelOpen && handle.isCollapsed()) handle.expand();
  }, [panelOpen]);

  const rememberWidth = () => {
    const handle = sidebar.current;
    if (!handle || handle.isCollapsed()) return;
    const width = handle.getSize().inPixels;
    if (width > REMEMBERED_SIDEBAR_MIN) {
      writeText(storage, SIDEBAR_WIDTH_KEY, String(clampSidebarWidth(width, window.innerWidth)));
    }
  };

  return (
    <div className="flex h-screen flex-col" data-sidebar-collapsed={panelOpen ? undefined : ""}>
      <ResizableGroup orientation="horizontal" className="min-h-0 flex-1" onLayoutChanged={rememberWidth}>
        <ResizablePanel
          id="sidebar"
          panelRef={sidebar}
          collapsible
          collapsedSize={COLLAPSED_SIDEBAR_WIDTH}
          minSize={MIN_SIDEBAR_WIDTH}
          maxSize={maxSidebarWidth(windowWidth)}
          defaultSize={panelOpen ? initialWidth : COLLAPSED_SIDEBAR_WIDTH}
          groupResizeBehavior="preserve-pixel-size"
          onResize={(size) => {
            // A drag across the collapse point opens or closes the panel.
            const open = size.inPixels > COLLAPSED_SIDEBAR_WIDTH + 1;
            if (open !== latestOpen.current) setPanel(open);
          }}
        >
          <div
            data-testid="frame-sidebar"
            className="h-full overflow-hidden border-r border-slate-200 dark:border-slate-800"
          >
            <FrameSidebar wide section={section} onSection={onSection} />
          </div>
        </ResizablePanel>
        <ResizableHandle
          aria-label="Resize sidebar"
          disableDoubleClick
          onDoubleClick={() => {
            const handle = sidebar.current;
            if (!handle) return;
            if (handle.isCollapsed()) handle.expand();
            handle.resize(DEFAULT_SIDEBAR_WIDTH);
            writeText(storage, SIDEBAR_WIDTH_KEY, String(DEFAULT_SIDEBAR_WIDTH));
          }}
        />
        <ResizablePanel id="main" minSize="30%">
          <MainColumn wide section={section} onSection={onSection} />
        </ResizablePanel>
      </ResizableGroup>
      <StatusBar wide />
    </div>
  );
}
