import * as DialogPrimitive from "@radix-ui/react-dialog";
import { Search } from "lucide-react";
import type { ComponentProps, ReactNode } from "react";

/** The command menu in a dialog high in the window, titled for assistive technology only. */
export function CommandDialog({
  title,
  description,
  children,
  onCloseAutoFocus,
  ...props
}: ComponentProps<typeof DialogPrimitive.Root> & {
  title: string;
  description: string;
  children: ReactNode;
  onCloseAutoFocus?: (event: Event) => void;
}) {
  return (
    <DialogPrimitive.Root {...props}>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Overlay data-slot="command-dialog-overlay" className="fixed inset-0 z-50 bg-black/30" />
        <DialogPrimitive.Content
          data-slot="command-dialog"
          {...(onCloseAutoFocus ? { onCloseAutoFocus } : {})}
          className="fixed top-[18vh] left-1/2 z-50 w-[calc(100vw-2rem)] max-w-xl -translate-x-1/2 overflow-hidden rounded-lg border border-slate-200 bg-white text-slate-900 shadow-2xl dark:border-slate-800 dark:bg-slate-950 dark:text-slate-100"
        >
          <DialogPrimitive.Title className="sr-only">{title}</DialogPrimitive.Title>
          <DialogPrimitive.Description className="sr-only">{description}</DialogPrimitive.Description>
          {children}
        </DialogPrimitive.Content>
      </DialogPrimitive.Portal>
    </DialogPrimitive.Root>
  );
}

/** The search field at the head of a command dialog, with its magnifier. */
export function CommandSearch({ className = "", ...props }: ComponentProps<"input">) {
  return (
    <div
      data-slot="command-input-wrapper"
      className="flex items-center gap-2 border-b border-slate-200 px-3 dark:border-slate-800"
    >
      <Search className="h-4 w-4 shrink-0 opacity-60" aria-hidden />
      <input
        data-slot="command-input"
        autoComplete="off"
        spellCheck={false}
        className={`h-11 w-full bg-transparent text-sm outline-none placeholder:text-slate-400 ${className}`}
        {...props}
      />
    </div>
  );
}
