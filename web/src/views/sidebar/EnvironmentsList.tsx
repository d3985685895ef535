// The environments of the workspace; the current one is highlighted.
import type { Environment } from "../../model/documents";
import { EnvironmentBadge } from "../environments/EnvironmentBadge";

export interface EnvironmentsListProps {
  environments: readonly Environment[];
  currentId: string;
  onChoose: (id: string) => void;
}

export function EnvironmentsList({ environments, currentId, onChoose }: EnvironmentsListProps) {
  if (environments.length === 0) return <p className="px-3 py-4 text-sm text-slate-500">No environments yet.</p>;
  return (
    <ul className="flex flex-col gap-0.5 overflow-y-auto px-1">
      {environments.map((environment) => {
        const current = environment.id === currentId;
        return (
          <li key={environment.id}>
            <button
              type="button"
              aria-current={current ? "true" : undefined}
              className={`flex w-full items-center gap-2 rounded px-2 py-1.5 text-left text-sm outline-none focus-visible:ring-2 focus-visible:ring-blue-500 ${current ? "bg-blue-100 text-blue-900 dark:bg-blue-950 dark:text-blue-100" : "hover:bg-slate-100 dark:hover:bg-slate-800/60"}`}
              onClick={() => onChoose(environment.id)}
            >
              <EnvironmentBadge name={environment.name} />
              <span className="truncate">{environment.name}</span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}
