// The root of the interface: the frame's services, the workbench store whose
// start runs the account check beside Load, the frame and the notices.
import type { WorkbenchDeps } from "../../workbench/workbench";
import { type StartedWorkbench, StoreProvider } from "../StoreProvider";
import { TooltipProvider } from "../../ui/tooltip";
import { AppFrame } from "./AppFrame";
import { Notices } from "./Notices";
import { type FrameServices, FrameServicesContext } from "./services";

export const TOOLTIP_DELAY_MS = 250;

/** What the frame's services give the workbench. */
export function workbenchDepsOf(services: FrameServices): Partial<WorkbenchDeps> {
  return { checkAccount: services.account.initAccount, notify: services.notify };
}

export function App({ services, started }: { services: FrameServices; started?: StartedWorkbench }) {
  return (
    <FrameServicesContext.Provider value={services}>
      <TooltipProvider delayDuration={TOOLTIP_DELAY_MS}>
        <StoreProvider deps={workbenchDepsOf(services)} started={started}>
          <div className="h-screen overflow-hidden bg-white text-slate-900 dark:bg-[#0b0f17] dark:text-slate-100">
            <AppFrame />
          </div>
        </StoreProvider>
        <Notices appearance={services.appearance} />
      </TooltipProvider>
    </FrameServicesContext.Provider>
  );
}
