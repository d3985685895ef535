// Asks for a name: used for new and renamed collections, folders and environments.
import { type FormEvent, useEffect, useId, useState } from "react";
import { Button } from "../../ui/button";
import { Dialog, DialogClose, DialogContent, DialogDescription, DialogFooter, DialogTitle } from "../../ui/dialog";
import { Input } from "../../ui/input";

export interface NameDialogProps {
  open: boolean;
  title: string;
  description?: string;
  initialValue?: string;
  confirmLabel: string;
  /** Gets the trimmed, non-empty name; the caller closes the dialog. */
  onConfirm: (name: string) => void;
  onOpenChange: (open: boolean) => void;
}

export function NameDialog({
  open,
  title,
  description,
  initialValue = "",
  confirmLabel,
  onConfirm,
  onOpenChange,
}: NameDialogProps) {
  const [text, setText] = useState(initialValue);
  const fieldId = useId();
  useEffect(() => {
    if (open) setText(initialValue);
  }, [open, initialValue]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const name = text.trim();
    if (name) onConfirm(name);
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent {...(description ? {} : { "aria-describedby": undefined })}>
        <form className="flex flex-col gap-3" onSubmit={submit}>
          <DialogTitle>{title}</DialogTitle>
          {description ? <DialogDescription>{description}</DialogDescription> : null}
          <label htmlFor={fieldId} className="text-sm font-medium">
            Name
          </label>
          <Input
            id={fieldId}
            value={text}
            autoFocus
            autoComplete="off"
            onChange={(event) => setText(event.target.value)}
          />
          <DialogFooter>
            <DialogClose asChild>
              <Button>Cancel</Button>
            </DialogClose>
            <Button type="submit" variant="primary">
              {confirmLabel}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
