// The React face of the workbench: one store per provider, views reach its
// state and operations through useStore.
import {
  createContext,
  type ReactNode,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  useSyncExternalStore,
} from "react";
import { toast } from "sonner";
import { importLocally } from "../interchange/collection/loadImporter";
import { parseCurl } from "../interchange/curl/parseCurl";
import { readEnvironmentFile } from "../interchange/environment/readEnvironment";
import { callNative } from "../native";
import type { Notice } from "./notices";
import { pageStorage, readPanelOpen } from "./preferences";
import type { FailureScreen } from "./startup";
import { activeTabOf, initialState, selectedEnvironment, type WorkbenchState } from "./state";
import { createWorkbench, type WorkbenchDeps, type WorkbenchOperations } from "./workbench";

export type Session =
  { phase: "loading" } | { phase: "failed"; screen: FailureScreen } | { phase: "entered"; account: unknown };

export interface StoreValue extends WorkbenchOperations {
  state: WorkbenchState;
  activeTab: ReturnType<typeof activeTabOf>;
  environment: ReturnType<typeof selectedEnvironment>;
  session: Session;
  /** Runs the start sequence again, from the failure screen's choices. */
  retryStart(dropLocked: boolean): void;
}

const StoreContext = createContext<StoreValue | null>(null);

export function showNotice(notice: Notice): void {
  const options = {
    ...(notice.id === undefined ? {} : { id: notice.id }),
    ...(notice.description === undefined ? {} : { description: notice.description }),
    ...(notice.action ? { action: { label: notice.action.label, onClick: notice.action.run } } : {}),
  };
  if (notice.kind === "error") toast.error(notice.title, options);
  else if (notice.kind === "success") toast.success(notice.title, options);
  else toast(notice.title, options);
}

function defaultDeps(): WorkbenchDeps {
  return {
    native: callNative,
    notify: showNotice,
    readers: { parseCurl, importLocally, readEnvironmentFile },
    checkAccount: () => callNative("Account", []),
    storage: pageStorage(),
  };
}

export interface StoreProviderProps {
  children: ReactNode;
  /** Parts to replace, for tests and for the frame. */
  deps?: Partial<WorkbenchDeps>;
}

export function StoreProvider({ children, deps }: StoreProviderProps) {
  const [workbench] = useState(() =>
    createWorkbench({ ...defaultDeps(), ...deps }, initialState(readPanelOpen(pageStorage()))),
  );
  const state = useSyncExternalStore(workbench.store.subscribe, workbench.store.getState);
  const [session, setSession] = useState<Session>({ phase: "loading" });
  const [attempt, setAttempt] = useState({ dropLocked: false });

  // One start per attempt, also when effects run twice in development.
  const started = useRef<{ attempt: object; result: ReturnType<typeof workbench.start> } | null>(null);

  useEffect(() => {
    let live = true;
    if (started.current?.attempt !== attempt) {
      started.current = { attempt, result: workbench.start(attempt.dropLocked) };
    }
    void started.current.result.then((result) => {
      if (!live) return;
      setSession(
        result.ok ? { phase: "entered", account: result.account } : { phase: "failed", screen: result.screen },
      );
    });
    return () => {
      live = false;
    };
  }, [workbench, attempt]);

  useEffect(() => {
    // A revealed secret row is hidden as soon as the window is.
    const onVisibility = () => {
      if (document.visibilityState === "hidden") workbench.operations.revealSecret(null);
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => document.removeEventListener("visibilitychange", onVisibility);
  }, [workbench]);

  const value = useMemo<StoreValue>(
    () => ({
      ...workbench.operations,
      state,
      activeTab: activeTabOf(state),
      environment: selectedEnvironment(state),
      session,
      retryStart(dropLocked) {
        setSession({ phase: "loading" });
        setAttempt({ dropLocked });
      },
    }),
    [workbench, state, session],
  );
  return <StoreContext.Provider value={value}>{children}</StoreContext.Provider>;
}

export function useStore(): StoreValue {
  const value = useContext(StoreContext);
  if (!value) throw new Error("useStore must be used inside StoreProvider");
  return value;
}
