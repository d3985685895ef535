// The sidebar as the frame places it: with the account button at the foot of
// the rail and the settings sections in settings mode.
import { AccountButton } from "../../account/AccountButton";
import { useAccount } from "../../account/useAccount";
import { useStore } from "../StoreProvider";
import { Sidebar } from "../sidebar/Sidebar";
import { useFrameServices } from "./services";
import { SettingsSectionList } from "./SettingsPage";
import type { SettingsSection } from "./settingsSections";

export interface FrameSidebarProps {
  wide: boolean;
  section: SettingsSection;
  onSection: (section: SettingsSection) => void;
}

/** The sidebar's title row: the product's name, or its icon while collapsed (the window buttons' corner on macOS). */
function SidebarTitle({ collapsed, mac }: { collapsed: boolean; mac: boolean }) {
  return (
    <div
      data-window-drag=""
      data-testid="sidebar-title"
      className="zembra-sidebar-title flex h-10 shrink-0 items-center gap-2 border-b border-slate-200 px-2.5 dark:border-slate-800"
    >
      {collapsed ? (
        mac ? null : (
          <img src="/favicon.svg" alt="Zembra" width={20} height={20} />
        )
      ) : (
        <>
          <img src="/favicon.svg" alt="" width={20} height={20} />
          <span className="text-sm font-semibold">Zembra</span>
        </>
      )}
    </div>
  );
}

export function FrameSidebar({ wide, section, onSection }: FrameSidebarProps) {
  const store = useStore();
  const { account, mac } = useFrameServices();
  const { user } = useAccount(account);
  const sidebar = (
    <Sidebar
      account={
        <AccountButton
          user={user}
          onLogIn={() => account.openDialog("sign-in")}
          onOpenAccount={() => {
            onSection("account");
            store.setMode("settings");
          }}
        />
      }
      settings={
        <SettingsSectionList
          current={section}
          onChoose={(next) => {
            onSection(next);
            if (!wide) store.setMobilePane("request");
          }}
        />
      }
    />
  );
  if (!wide) return sidebar;
  return (
    <div className="flex h-full min-h-0 flex-col">
      <SidebarTitle collapsed={!store.state.panelOpen} mac={mac} />
      <div className="min-h-0 flex-1">{sidebar}</div>
    </div>
  );
}
