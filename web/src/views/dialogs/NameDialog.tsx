// Asks for a name: used for new and renamed collections, folders and
// environments, and, with a place to choose below the name, for saving a request.
import { type FormEvent, type ReactNode, useEffect, useId, useState } from "react";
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
  /** More of the form, under the name: the place picker when saving. */
  children?: ReactNode;
  /** The confirm button is off, for a form that lacks more than a name. */
  confirmDisabled?: boolean;
}

export function NameDialog({
  open,
  title,
  description,
  initialValue = "",
  confirmLabel,
  onConfirm,
  onOpenChange,
  children,
  confirmDisabled = false,
}: NameDialogProps) {
  const [text, setText] = useState(initialValue);
  const fieldId = useId();
  useEffect(() => {
    if (open) setText(initialValue);
  }, [open, initialValue]);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const name = text.trim();
    if (name && !confirmDisabled) onConfirm(name);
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
          {children}
          <DialogFooter>
            <DialogClose asChild>
              <Button>Cancel</Button>
            </DialogClose>
            <Button type="submit" variant="primary" disabled={confirmDisabled}>
              {confirmLabel}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
