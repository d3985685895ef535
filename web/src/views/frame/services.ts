// What the frame is given from outside the workbench store: the appearance,
// the account, the page's storage and the platform.
import { createContext, useContext } from "react";
import type { AccountStore } from "../../account/accountStore";
import type { Notify } from "../../workbench/notices";
import type { AppearanceService } from "./appearance";

export interface FrameServices {
  appearance: AppearanceService;
  account: AccountStore;
  storage: Storage | null;
  notify: Notify;
  /** The webview says it runs on macOS: title-bar padding and drag regions apply. */
  mac: boolean;
}

export const FrameServicesContext = createContext<FrameServices | null>(null);

export function useFrameServices(): FrameServices {
  const services = useContext(FrameServicesContext);
  if (!services) throw new Error("useFrameServices must be used inside the frame");
  return services;
}
