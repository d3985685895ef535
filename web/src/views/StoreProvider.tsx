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
import { saveBeforeClosing } from "../native/beforeClose";
import { pageStorage, readPanelOpen, readScriptTimeLimit } from "../native/storage";
import type { Notice } from "../workbench/notices";
import type { FailureScreen } from "../workbench/startup";
import { activeTabOf, initialState, selectedEnvironment, type WorkbenchState } from "../workbench/state";
import { createWorkbench, type Workbench, type WorkbenchDeps, type WorkbenchOperations } from "../workbench/workbench";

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
    // Read at each send, so a change in the settings holds from the next one.
    scriptTimeLimitMs: () => readScriptTimeLimit(pageStorage()) * 1000,
  };
}

/** A workbench whose first start is already under way. */
export interface StartedWorkbench {
  workbench: Workbench;
  firstStart: ReturnType<Workbench["start"]>;
}

function makeWorkbench(deps: Partial<WorkbenchDeps> | undefined): Workbench {
  return createWorkbench({ ...defaultDeps(), ...deps }, initialState(readPanelOpen(pageStorage())));
}

/**
 * Makes the workbench and asks for the workspace before anything is drawn,
 * so the core reads it while the page renders its frame.
 */
export function startWorkbench(deps?: Partial<WorkbenchDeps>): StartedWorkbench {
  const workbench = makeWorkbench(deps);
  return { workbench, firstStart: workbench.start() };
}

export interface StoreProviderProps {
  children: ReactNode;
  /** Parts to replace, for tests and for the frame. */
  deps?: Partial<WorkbenchDeps>;
  /** A workbench started earlier; its first start stands for the first attempt. */
  started?: StartedWorkbench;
}

export function StoreProvider({ children, deps, started: early }: StoreProviderProps) {
  const [{ workbench, firstStart }] = useState(() => early ?? { workbench: makeWorkbench(deps), firstStart: null });
  const state = useSyncExternalStore(workbench.store.subscribe, workbench.store.getState);
  const [session, setSession] = useState<Session>({ phase: "loading" });
  const [attempt, setAttempt] = useState({ dropLocked: false });

  // One start per attempt, also when effects run twice in development.
  const started = useRef<{ attempt: object; result: ReturnType<typeof workbench.start> } | null>(null);

  useEffect(() => {
    let live = true;
    if (started.current?.attempt !== attempt) {
      const result = started.current === null && firstStart ? firstStart : workbench.start(attempt.dropLocked);
      started.current = { attempt, result };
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
  }, [workbench, firstStart, attempt]);

  // The last keystrokes are saved before the window closes.
  useEffect(() => saveBeforeClosing(workbench.flushSaves), [workbench]);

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
