// "Create new": the choices in a row; arrows move between them and the footer
// describes the highlighted one.
import { Cable, FilePlus2, Folder, Layers, Library } from "lucide-react";
import { type KeyboardEvent, useRef } from "react";
import { focusEmptyUrlField } from "../editor/UrlField";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../ui/dialog";
import { CREATE_CHOICES, type CreateChoice, stepChoice } from "./createChoices";

const LOOK: Record<CreateChoice, { icon: typeof Folder; tint: string }> = {
  request: { icon: FilePlus2, tint: "text-emerald-600 dark:text-emerald-400" },
  websocket: { icon: Cable, tint: "text-teal-600 dark:text-teal-400" },
  collection: { icon: Library, tint: "text-blue-600 dark:text-blue-400" },
  folder: { icon: Folder, tint: "text-amber-600 dark:text-amber-400" },
  environment: { icon: Layers, tint: "text-violet-600 dark:text-violet-400" },
};

export interface CreateNewDialogProps {
  open: boolean;
  highlighted: CreateChoice;
  onHighlight: (choice: CreateChoice) => void;
  onChoose: (choice: CreateChoice) => void;
  onOpenChange: (open: boolean) => void;
}

export function CreateNewDialog({ open, highlighted, onHighlight, onChoose, onOpenChange }: CreateNewDialogProps) {
  const buttons = useRef<Array<HTMLButtonElement | null>>([]);
  const chose = useRef(false);
  const current = CREATE_CHOICES.find((entry) => entry.choice === highlighted) ?? CREATE_CHOICES[0];

  const onKeyDown = (event: KeyboardEvent, index: number) => {
    if (event.key !== "ArrowLeft" && event.key !== "ArrowRight") return;
    event.preventDefault();
    buttons.current[stepChoice(index, event.key === "ArrowRight" ? 1 : -1)]?.focus();
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent
        className="max-w-lg"
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          buttons.current[CREATE_CHOICES.findIndex((entry) => entry.choice === highlighted)]?.focus();
        }}
        onCloseAutoFocus={(event) => {
          // After a choice the focus goes where it leads (a new request's URL field), not back to "New".
          if (chose.current) {
            event.preventDefault();
            focusEmptyUrlField();
          }
          chose.current = false;
        }}
      >
        <DialogTitle>Create new</DialogTitle>
        <DialogDescription className="sr-only">Choose what to create.</DialogDescription>
        <div className="grid grid-cols-4 gap-2">
          {CREATE_CHOICES.map((entry, index) => {
            const { icon: Icon, tint } = LOOK[entry.choice];
            const on = entry.choice === highlighted;
            return (
              <button
                key={entry.choice}
                ref={(element) => {
                  buttons.current[index] = element;
                }}
                type="button"
                data-highlighted={on || undefined}
                className={`flex flex-col items-center gap-2 rounded-lg border px-2 py-4 text-sm font-medium outline-none ${on ? "border-blue-500 bg-blue-50 dark:bg-blue-950/40" : "border-slate-200 dark:border-slate-800"}`}
                onPointerEnter={() => onHighlight(entry.choice)}
                onFocus={() => onHighlight(entry.choice)}
                onKeyDown={(event) => onKeyDown(event, index)}
                onClick={() => {
                  chose.current = true;
                  onHighlight(entry.choice);
                  onChoose(entry.choice);
                }}
              >
                <Icon className={`h-6 w-6 ${tint}`} aria-hidden />
                {entry.label}
              </button>
            );
          })}
        </div>
        <p aria-live="polite" className="min-h-10 text-sm text-slate-600 dark:text-slate-400">
          {current?.description}
        </p>
      </DialogContent>
    </Dialog>
  );
}
