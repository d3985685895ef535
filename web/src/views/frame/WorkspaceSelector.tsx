import type { WorkspaceEntry } from "../../workbench/state";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../ui/select";

export interface WorkspaceSelectorProps {
  workspaces: readonly WorkspaceEntry[];
  workspaceId: string;
  onChoose: (id: string) => void;
  className?: string;
}

export function WorkspaceSelector({ workspaces, workspaceId, onChoose, className = "" }: WorkspaceSelectorProps) {
  return (
    <Select value={workspaceId} onValueChange={onChoose}>
      <SelectTrigger aria-label="Workspace" className={`w-40 ${className}`}>
        <SelectValue placeholder="My workspace" />
      </SelectTrigger>
      <SelectContent>
        {workspaces.map((workspace) => (
          <SelectItem key={workspace.id} value={workspace.id}>
            {workspace.name}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}
