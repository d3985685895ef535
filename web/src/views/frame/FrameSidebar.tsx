// The sidebar as the frame places it: with the account button at the foot of
// the rail and the settings sections in settings mode.
import { AccountButton } from "../../account/AccountButton";
import { useAccount } from "../../account/useAccount";
import { useStore } from "../../workbench/StoreProvider";
import { Sidebar } from "../sidebar/Sidebar";
import { useFrameServices } from "./services";
import { SettingsSectionList } from "./SettingsPage";
import type { SettingsSection } from "./settingsSections";

export interface FrameSidebarProps {
  wide: boolean;
  section: SettingsSection;
  onSection: (section: SettingsSection) => void;
}

export function FrameSidebar({ wide, section, onSection }: FrameSidebarProps) {
  const store = useStore();
  const { account } = useFrameServices();
  const { user } = useAccount(account);
  return (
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
}
