// The rail of the four modes, and the toggle that shows or hides the panel.
import { Clock, FolderTree, Layers, PanelLeftClose, PanelLeftOpen, Plus, Settings } from "lucide-react";
import type { ReactNode } from "react";
import type { Mode } from "../../workbench/state";
import { Button } from "../../ui/button";
import { Tooltip } from "../../ui/tooltip";

export const MODES: ReadonlyArray<{ mode: Mode; label: string; icon: typeof Clock }> = [
  { mode: "collections", label: "Collections", icon: FolderTree },
  { mode: "history", label: "History", icon: Clock },
  { mode: "environments", label: "Environments", icon: Layers },
  { mode: "settings", label: "Settings", icon: Settings },
];

export function modeTitle(mode: Mode): string {
  return MODES.find((entry) => entry.mode === mode)?.label ?? "";
}

export function ModeButtons({
  mode,
  onMode,
  side,
  className = "",
}: {
  mode: Mode;
  onMode: (mode: Mode) => void;
  side: "right" | "bottom";
  className?: string;
}) {
  return (
    <div className={className}>
      {MODES.map(({ mode: each, label, icon: Icon }) => (
        <Tooltip key={each} content={label} side={side}>
          <Button
            variant="ghost"
            size="icon"
            aria-label={label}
            aria-current={each === mode ? "page" : undefined}
            className={each === mode ? "bg-slate-200 text-slate-900 dark:bg-slate-800 dark:text-white" : ""}
            onClick={() => onMode(each)}
          >
            <Icon className="h-4 w-4" aria-hidden />
          </Button>
        </Tooltip>
      ))}
    </div>
  );
}

export function PanelToggle({ open, onToggle }: { open: boolean; onToggle: (open: boolean) => void }) {
  return (
    <Tooltip content={open ? "Hide sidebar" : "Show sidebar"}>
      <Button
        variant="ghost"
        size="icon"
        aria-label={open ? "Collapse menu" : "Expand menu"}
        onClick={() => onToggle(!open)}
      >
        {open ? <PanelLeftClose className="h-4 w-4" aria-hidden /> : <PanelLeftOpen className="h-4 w-4" aria-hidden />}
      </Button>
    </Tooltip>
  );
}

export interface ModeRailProps {
  mode: Mode;
  panelOpen: boolean;
  onMode: (mode: Mode) => void;
  onNew: () => void;
  /** The account button stands at the foot of the rail. */
  account?: ReactNode;
}

export function ModeRail({ mode, panelOpen, onMode, onNew, account }: ModeRailProps) {
  return (
    <nav
      aria-label="Modes"
      className="flex w-11 shrink-0 flex-col items-center gap-1 border-r border-slate-200 bg-slate-50 py-2 dark:border-slate-800 dark:bg-slate-950"
    >
      <ModeButtons mode={mode} onMode={onMode} side="right" className="flex flex-col items-center gap-1" />
      {panelOpen ? null : (
        <Tooltip content="New" side="right">
          <Button variant="ghost" size="icon" aria-label="New" onClick={onNew}>
            <Plus className="h-4 w-4" aria-hidden />
          </Button>
        </Tooltip>
      )}
      <div className="mt-auto">{account}</div>
    </nav>
  );
}
