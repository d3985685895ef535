import { useSyncExternalStore } from "react";
import type { AppearanceService, AppearanceSnapshot } from "./appearance";

export function useAppearance(service: AppearanceService): AppearanceSnapshot {
  return useSyncExternalStore(service.subscribe, service.get, service.get);
}
