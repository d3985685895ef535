// A view's hold on a connection's log: it redraws at most once a frame,
// however many batches arrived in between.
import { useCallback, useSyncExternalStore } from "react";
import type { SocketLog } from "../../workbench/socket/socketLog";

export function useSocketLog(log: SocketLog): number {
  const subscribe = useCallback(
    (listener: () => void) => {
      let frame = 0;
      const stop = log.subscribe(() => {
        if (frame === 0)
          frame = requestAnimationFrame(() => {
            frame = 0;
            listener();
          });
      });
      return () => {
        stop();
        if (frame !== 0) cancelAnimationFrame(frame);
      };
    },
    [log],
  );
  return useSyncExternalStore(subscribe, () => log.revision);
}
