import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../ui/dialog";
import { useFrameServices } from "./services";
import { SHORTCUTS_NOTE, shortcutList } from "./shortcuts";

export function ShortcutsDialog({ open, onOpenChange }: { open: boolean; onOpenChange: (open: boolean) => void }) {
  const { mac } = useFrameServices();
  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-sm" {...(mac ? {} : { "aria-describedby": undefined })}>
        <DialogTitle>Keyboard shortcuts</DialogTitle>
        {mac ? <DialogDescription>{SHORTCUTS_NOTE}</DialogDescription> : null}
        <ul className="flex flex-col">
          {shortcutList(mac).map(({ keys, action }) => (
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
