// A glance at the current environment's variables without leaving the request.
import { Eye } from "lucide-react";
import { useState } from "react";
import type { Environment } from "../../model/documents";
import { VALUE_MASK } from "../../workbench/secrets";
import { useStore } from "../StoreProvider";
import { Button } from "../../ui/button";
import { Popover, PopoverContent, PopoverTrigger } from "../../ui/popover";
import { Tooltip } from "../../ui/tooltip";
import { EnvironmentBadge } from "./EnvironmentBadge";
import { EnvironmentSelect, useWorkspaceEnvironments } from "./EnvironmentSelector";

export interface QuickLookProps {
  environments: readonly Environment[];
  environmentId: string;
  onChoose: (id: string) => void;
  onEdit: () => void;
}

export function QuickLookView({ environments, environmentId, onChoose, onEdit }: QuickLookProps) {
  const [open, setOpen] = useState(false);
  const environment = environments.find((candidate) => candidate.id === environmentId) ?? null;
  return (
    <Popover open={open && environment !== null} onOpenChange={setOpen}>
      <Tooltip content="Quick look at variables">
        <PopoverTrigger asChild>
          <Button variant="ghost" size="icon" aria-label="Quick look at variables" disabled={environment === null}>
            <Eye className="h-4 w-4" aria-hidden />
          </Button>
        </PopoverTrigger>
      </Tooltip>
      {environment ? (
        <PopoverContent align="end" className="flex w-80 flex-col gap-2">
          <div className="flex items-center gap-2">
            <EnvironmentBadge name={environment.name} />
            <span className="font-medium">Variables</span>
            <span className="ml-auto">
              <EnvironmentSelect
                environments={environments}
                environmentId={environmentId}
                onChoose={onChoose}
                label="Environment for quick look"
                className="w-36"
              />
            </span>
          </div>
          {environment.variables.length === 0 ? (
            <p className="text-slate-500">No variables in this environment.</p>
          ) : (
            <dl className="flex max-h-64 flex-col gap-1 overflow-y-auto font-mono text-xs">
              {environment.variables.map((variable, index) => (
                <div
                  // Keys may repeat; the position is the row's identity here.
                  // biome-ignore lint/suspicious/noArrayIndexKey: rows have no id of their own
                  key={index}
                  className={`grid grid-cols-[minmax(0,2fr)_minmax(0,3fr)] gap-2 ${variable.enabled ? "" : "opacity-50"}`}
                >
                  <dt className="truncate">{variable.key}</dt>
                  <dd className="truncate text-slate-600 dark:text-slate-300">
                    {variable.secret ? VALUE_MASK : (variable.value ?? "")}
                  </dd>
                </div>
              ))}
            </dl>
          )}
          <Button
            size="sm"
            className="self-start"
            onClick={() => {
              setOpen(false);
              onEdit();
            }}
          >
            Edit variables
          </Button>
        </PopoverContent>
      ) : null}
    </Popover>
  );
}

/** The quick look on the workbench store; "Edit variables" switches to environments mode. */
export function QuickLook() {
  const store = useStore();
  const environments = useWorkspaceEnvironments();
  return (
    <QuickLookView
      environments={environments}
      environmentId={store.state.environmentId}
      onChoose={store.setEnvironment}
      onEdit={() => store.setMode("environments")}
    />
  );
}
