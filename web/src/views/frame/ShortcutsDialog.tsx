import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../ui/dialog";
import { SHORTCUTS, SHORTCUTS_NOTE } from "./shortcuts";

export function ShortcutsDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm">
        <DialogTitle>Keyboard shortcuts</DialogTitle>
        <DialogDescription>{SHORTCUTS_NOTE}</DialogDescription>
        <ul className="flex flex-col">
          {SHORTCUTS.map(({ keys, action }) => (
            <li key={action} className="flex items-center justify-between py-1.5 text-sm">
              <span>{action}</span>
              <kbd className="rounded border border-slate-200 px-1.5 font-sans text-xs text-slate-600 dark:border-slate-700 dark:text-slate-300">
                {keys}
              </kbd>
            </li>
          ))}
        </ul>
      </DialogContent>
    </Dialog>
  );
}
