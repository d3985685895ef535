import { useSyncExternalStore } from "react";
import type { AccountState, AccountStore } from "./accountStore";

export function useAccount(store: AccountStore): AccountState {
  return useSyncExternalStore(store.subscribe, store.getState, store.getState);
}
