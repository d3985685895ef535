// Chooses the current environment: a field in title bars and the quick look,
// a compact bar in the status bar that opens upwards.
import type { Environment } from "../../workbench/documents";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../ui/select";
import { EnvironmentBadge } from "./EnvironmentBadge";

export type SelectorStyle = "field" | "bar";

export interface EnvironmentSelectorProps {
  /** The current workspace's environments, in state order. */
  environments: readonly Environment[];
  environmentId: string;
  onChoose: (id: string) => void;
  look?: SelectorStyle;
  label?: string;
  className?: string;
}

export function EnvironmentSelector({
  environments,
  environmentId,
  onChoose,
  look = "field",
  label,
  className = "",
}: EnvironmentSelectorProps) {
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
