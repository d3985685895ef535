// The whole window: loading, the failure screen, the welcome screen once, then
// the application in the wide or narrow layout; the sign-in dialog over any of them.
import { type ReactNode, useEffect, useMemo, useState } from "react";
import { AuthDialog, type AuthActions } from "../../account/AuthDialog";
import { BotCheckFrame, type BotCheckProps } from "../../account/BotCheckFrame";
import { NativeWelcome } from "../../account/NativeWelcome";
import { useAccount } from "../../account/useAccount";
import { readWelcomed, writeWelcomed } from "../../native/storage";
import { SaveRequestDialog } from "../dialogs/SaveRequestDialog";
import { useStore } from "../StoreProvider";
import { ImportDialog } from "../importing/ImportDialog";
import { QuickOpen } from "../quickopen/QuickOpen";
import { useWideLayout } from "../sidebar/useWideLayout";
import { FailureView } from "./FailureView";
import { LoadingScreen } from "./LoadingScreen";
import { NarrowLayout } from "./NarrowLayout";
import { useFrameServices } from "./services";
import type { SettingsSection } from "./settingsSections";
import { RunnerDialog } from "../runner/RunnerDialog";
import { ScriptsDialog } from "../scripts/ScriptsDialog";
import { TrustDialog } from "../scripts/TrustDialog";
import { ShortcutsDialog } from "./ShortcutsDialog";
import { useGlobalKeys } from "./useGlobalKeys";
import { useNoBrowserMenu } from "./useNoBrowserMenu";
import { usePinnedPage } from "./usePinnedPage";
import { WideLayout } from "./WideLayout";
import { windowTitle } from "./windowTitle";

function AccountBotCheck(props: BotCheckProps) {
  const { account } = useFrameServices();
  return <BotCheckFrame {...props} webAddress={account.webAddress} />;
}

function Application() {
  const store = useStore();
  const wide = useWideLayout();
  // Which settings section is open lasts as long as the page.
  const [section, setSection] = useState<SettingsSection>("appearance");
  const layout = { section, onSection: setSection };
  return (
    <>
      {wide ? <WideLayout {...layout} /> : <NarrowLayout {...layout} />}
      <QuickOpen />
      <ImportDialog />
      <SaveRequestDialog />
      <TrustDialog />
      <ScriptsDialog />
      <RunnerDialog />
      <ShortcutsDialog open={store.state.shortcutsOpen} onOpenChange={store.setShortcuts} />
    </>
  );
}

export function AppFrame() {
  const store = useStore();
  const { account, storage, notify } = useFrameServices();
  const { user, dialog } = useAccount(account);
  const [welcomed, setWelcomed] = useState(() => readWelcomed(storage));
  const phase = store.session.phase;
  const showApplication = phase === "entered" && (welcomed || user !== null);
  const activeName = store.activeTab?.name ?? null;

  useEffect(() => {
    if (!user) return;
    writeWelcomed(storage);
    setWelcomed(true);
  }, [user, storage]);

  useEffect(() => {
    document.title = windowTitle(showApplication ? activeName : null);
  }, [showApplication, activeName]);

  useGlobalKeys(store, showApplication);
  useNoBrowserMenu();
  usePinnedPage();

  const actions = useMemo<AuthActions>(
    () => ({
      signIn: account.signIn,
      startCode: account.startCode,
      finishCode: account.finishCode,
      openBrowser: account.openBrowser,
      BotCheck: AccountBotCheck,
    }),
    [account],
  );

  let screen: ReactNode;
  if (phase === "loading") screen = <LoadingScreen />;
  else if (phase === "failed" && store.session.phase === "failed") {
    screen = <FailureView screen={store.session.screen} onChoose={store.retryStart} />;
  } else if (!showApplication) {
    screen = (
      <NativeWelcome
        onCreate={() => account.openDialog("sign-up")}
        onLogIn={() => account.openDialog("sign-in")}
        onContinue={() => {
          writeWelcomed(storage);
          setWelcomed(true);
        }}
      />
    );
  } else {
    screen = <Application />;
  }

  return (
    <>
      {screen}
      {dialog === "closed" ? null : (
        <AuthDialog key={dialog} initialView={dialog} actions={actions} onClose={account.closeDialog} notify={notify} />
      )}
    </>
  );
}
