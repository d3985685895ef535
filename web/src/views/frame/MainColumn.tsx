// The main column: its title bar and what the current mode shows below it.
import { AccountSection } from "../../account/AccountSection";
import { useAccount } from "../../account/useAccount";
import { useStore } from "../StoreProvider";
import { EnvironmentEditor } from "../environments/EnvironmentEditor";
import { GlobalsEditor } from "../environments/GlobalsEditor";
import { EnvironmentSelector } from "../environments/EnvironmentSelector";
import { NetworkSection } from "../network/NetworkSection";
import { QuickLook } from "../environments/QuickLook";
import { ScriptsSettings } from "../scripts/ScriptsSettings";
import { PanelToggle } from "../sidebar/ModeRail";
import { cn } from "../../ui/cn";
import { EmptyWorkbench } from "./EmptyWorkbench";
import { RequestResponse } from "./RequestResponse";
import { useFrameServices } from "./services";
import { SettingsPage } from "./SettingsPage";
import type { SettingsSection } from "./settingsSections";
import { TabStrip } from "./TabStrip";
import { useAppearance } from "./useAppearance";
import { WorkspaceSelector } from "./WorkspaceSelector";

export interface MainColumnProps {
  wide: boolean;
  section: SettingsSection;
  onSection: (section: SettingsSection) => void;
}

export function MainTitleBar({ wide }: { wide: boolean }) {
  const { mac } = useFrameServices();
  const store = useStore();
  const { state } = store;
  const collapsed = wide && !state.panelOpen;
  return (
    <header
      data-window-drag=""
      data-testid="main-title-bar"
      className={cn(
        "flex h-10 shrink-0 items-center gap-2 border-b border-slate-200 bg-slate-50 px-2 dark:border-slate-800 dark:bg-slate-900/60",
        collapsed && "zembra-collapsed-title",
      )}
    >
      {collapsed ? <PanelToggle open={false} onToggle={store.setPanel} /> : null}
      <TabStrip
        tabs={state.tabs}
        closedTabs={state.closedTabs}
        activeTabId={state.activeTabId}
        mac={mac}
        onFocus={store.focusTab}
        onClose={store.closeTabs}
        onNew={store.newRequest}
        onReopen={store.reopenTabs}
        onDuplicate={store.duplicateTab}
        onRename={store.renameTab}
      />
      {wide ? (
        <div className="flex shrink-0 items-center gap-1">
          <WorkspaceSelector
            workspaces={state.workspaces}
            workspaceId={state.workspaceId}
            onChoose={store.setWorkspace}
          />
          <EnvironmentSelector />
          <QuickLook />
        </div>
      ) : null}
    </header>
  );
}

function MainContent({ wide, section, onSection }: MainColumnProps) {
  const store = useStore();
  const { appearance, account, notify, mac, storage } = useFrameServices();
  const appearanceNow = useAppearance(appearance);
  const { user } = useAccount(account);
  const { state } = store;
  if (state.mode === "environments") {
    return (
      <div className="flex min-h-0 flex-1 flex-col overflow-y-auto">
        <EnvironmentEditor />
        <GlobalsEditor />
      </div>
    );
  }
  if (state.mode === "settings") {
    return (
      <SettingsPage
        section={section}
        onSection={onSection}
        wide={wide}
        appearance={appearanceNow.choice}
        onAppearance={appearance.update}
        mac={mac}
        network={<NetworkSection settings={state.transport} onChange={store.setTransport} />}
        account={
          <AccountSection user={user} signOut={account.signOut} openDialog={account.openDialog} notify={notify} />
        }
        scripts={<ScriptsSettings storage={storage} />}
      />
    );
  }
  if (store.activeTab) return <RequestResponse wide={wide} />;
  return (
    <EmptyWorkbench loading={state.loading} onNewRequest={store.newRequest} onImport={() => store.setImport(true)} />
  );
}

export function MainColumn(props: MainColumnProps) {
  const { state } = useStore();
  const showTitleBar = props.wide || state.tabs.length > 0;
  return (
    <div data-testid="main-column" className="flex h-full min-h-0 min-w-0 flex-col">
      {showTitleBar ? <MainTitleBar wide={props.wide} /> : null}
      <div className="flex min-h-0 flex-1 flex-col">
        <MainContent {...props} />
      </div>
    </div>
  );
}
