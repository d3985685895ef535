// Send (spinner while sending, Cancel once cancellable) and the send options menu.
import { ChevronDown } from "lucide-react";
import { Button } from "../../ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../../ui/dropdown-menu";
import { Spinner } from "../../ui/spinner";

export interface SendGroupProps {
  sending: boolean;
  cancelReady: boolean;
  /** The URL holds a cURL command: the group is off until it is imported. */
  blocked: boolean;
  onSend: () => void;
  onCancel: () => void;
  onSendAndDownload: () => void;
}

export function SendGroup({ sending, cancelReady, blocked, onSend, onCancel, onSendAndDownload }: SendGroupProps) {
  const cancels = sending && cancelReady;
  return (
    <div data-slot="send-group" className="flex items-center">
      <Button
        variant="primary"
        disabled={blocked}
        className="min-w-20 justify-center rounded-r-none"
        onClick={() => {
          if (cancels) onCancel();
          else if (!sending) onSend();
        }}
      >
        {sending && !cancels && <Spinner />}
        {cancels ? "Cancel" : "Send"}
      </Button>
      <DropdownMenu>
        <DropdownMenuTrigger asChild disabled={sending || blocked}>
          <Button
            variant="primary"
            aria-label="Send options"
            disabled={sending || blocked}
            className="rounded-l-none border-l border-white/25 px-1.5"
          >
            <ChevronDown className="size-4" aria-hidden="true" />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          <DropdownMenuItem onSelect={onSend}>Send</DropdownMenuItem>
          <DropdownMenuItem onSelect={onSendAndDownload}>Send and download</DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
    </div>
  );
}
