// A view's hold on a connection's log: it redraws once per batch that
// arrived, whatever the batch's size.
import { useSyncExternalStore } from "react";
import type { SocketLog } from "../../workbench/socket/socketLog";

export function useSocketLog(log: SocketLog): number {
  return useSyncExternalStore(
    (listener) => log.subscribe(listener),
    () => log.revision,
  );
}
