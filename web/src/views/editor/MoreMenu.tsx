import { Ellipsis } from "lucide-react";
import { Button } from "../../ui/button";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuTrigger } from "../../ui/dropdown-menu";

export interface MoreMenuProps {
  /** The saved request the tab shows, if any. */
  requestId: string | undefined;
  deprecated: boolean;
  onCode: () => void;
  onDuplicate: (requestId: string) => void;
  onSetDeprecated: (deprecated: boolean) => void;
}

/** A tab shows a saved request when its id exists and is not a provisional one. */
export function isSavedRequestId(requestId: string | undefined): requestId is string {
  return requestId !== undefined && requestId !== "" && !requestId.startsWith("tmp_");
}

export function MoreMenu({ requestId, deprecated, onCode, onDuplicate, onSetDeprecated }: MoreMenuProps) {
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button variant="ghost" size="icon" aria-label="More" title="More">
          <Ellipsis className="size-4" aria-hidden="true" />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuItem onSelect={onCode}>Code</DropdownMenuItem>
        {isSavedRequestId(requestId) && (
          <DropdownMenuItem onSelect={() => onDuplicate(requestId)}>Duplicate request</DropdownMenuItem>
        )}
        <DropdownMenuItem onSelect={() => onSetDeprecated(!deprecated)}>
          {deprecated ? "Unmark as deprecated" : "Mark as deprecated"}
        </DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
