// The words of the status line above the log.
import { endedSentence, type SocketStatus } from "../../model/websocket";

export function statusText(status: SocketStatus | undefined): string {
  switch (status?.phase) {
    case undefined:
      return "Not connected.";
    case "connecting":
      return "Connecting…";
    case "open":
    case "closing": {
      const { protocol, tls } = status.opened;
      const parts = [status.phase === "open" ? "Connected" : "Closing…"];
      if (protocol) parts.push(`subprotocol ${protocol}`);
      if (tls) parts.push(tls);
      return parts.join(" · ");
    }
    case "closed":
      return status.ended.error ? `${status.ended.error} ${endedSentence(status.ended)}` : endedSentence(status.ended);
    case "failed":
      return status.message;
  }
}
