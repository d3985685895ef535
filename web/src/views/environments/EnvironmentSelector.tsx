// Chooses the current environment: a field in title bars and the quick look,
// a compact bar in the status bar that opens upwards.
import { useMemo } from "react";
import type { Environment } from "../../model/documents";
import { useStore } from "../StoreProvider";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../ui/select";
import { EnvironmentBadge } from "./EnvironmentBadge";

export type SelectorStyle = "field" | "bar";

export interface EnvironmentSelectProps {
  /** The current workspace's environments, in state order. */
  environments: readonly Environment[];
  environmentId: string;
  onChoose: (id: string) => void;
  look?: SelectorStyle;
  label?: string;
  className?: string;
}

export function EnvironmentSelect({
  environments,
  environmentId,
  onChoose,
  look = "field",
  label,
  className = "",
}: EnvironmentSelectProps) {
  const current = environments.some((environment) => environment.id === environmentId) ? environmentId : "";
  const bar = look === "bar";
  return (
    <Select value={current} onValueChange={onChoose} disabled={environments.length === 0}>
      <SelectTrigger
        aria-label={label ?? (bar ? "Switch environment" : "Environment")}
        className={`${bar ? "h-6 border-transparent bg-transparent px-1.5 text-xs dark:bg-transparent" : "w-48"} ${className}`}
      >
        <SelectValue placeholder="No environment" />
      </SelectTrigger>
      <SelectContent side={bar ? "top" : "bottom"} align={bar ? "end" : "start"}>
        {environments.map((environment) => (
          <SelectItem key={environment.id} value={environment.id}>
            <span className="flex items-center gap-2">
              <EnvironmentBadge name={environment.name} />
              <span className="truncate">{environment.name}</span>
            </span>
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

/** The current workspace's environments, in state order. */
export function useWorkspaceEnvironments(): Environment[] {
  const { state } = useStore();
  return useMemo(
    () => state.environments.filter((environment) => environment.workspaceId === state.workspaceId),
    [state.environments, state.workspaceId],
  );
}

/** The selector on the workbench store. */
export function EnvironmentSelector({
  look,
  label,
  className,
}: {
  look?: SelectorStyle;
  label?: string;
  className?: string;
}) {
  const store = useStore();
  const environments = useWorkspaceEnvironments();
  return (
    <EnvironmentSelect
      environments={environments}
      environmentId={store.state.environmentId}
      onChoose={store.setEnvironment}
      look={look}
      label={label}
      className={className}
    />
  );
}
