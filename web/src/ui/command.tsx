import * as DialogPrimitive from "@radix-ui/react-dialog";
import { Command as CommandPrimitive } from "cmdk";
import { Search } from "lucide-react";
import type { ComponentProps, ReactNode } from "react";

/** The command menu in a dialog high in the window, titled for assistive technology only. */
export function CommandDialog({
  title,
  description,
  children,
  ...props
}: ComponentProps<typeof DialogPrimitive.Root> & { title: string; description: string; children: ReactNode }) {
  return (
    <DialogPrimitive.Root {...props}>
      <DialogPrimitive.Portal>
        <DialogPrimitive.Overlay data-slot="command-dialog-overlay" className="fixed inset-0 z-50 bg-black/30" />
        <DialogPrimitive.Content
          data-slot="command-dialog"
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

export function Command({ className = "", ...props }: ComponentProps<typeof CommandPrimitive>) {
  return <CommandPrimitive data-slot="command" className={`flex flex-col ${className}`} {...props} />;
}

export function CommandInput({ className = "", ...props }: ComponentProps<typeof CommandPrimitive.Input>) {
  return (
    <div
      data-slot="command-input-wrapper"
      className="flex items-center gap-2 border-b border-slate-200 px-3 dark:border-slate-800"
    >
      <Search className="h-4 w-4 shrink-0 opacity-60" aria-hidden />
      <CommandPrimitive.Input
        data-slot="command-input"
        className={`h-11 w-full bg-transparent text-sm outline-none placeholder:text-slate-400 ${className}`}
        {...props}
      />
    </div>
  );
}

export function CommandList({ className = "", ...props }: ComponentProps<typeof CommandPrimitive.List>) {
  return (
    <CommandPrimitive.List
      data-slot="command-list"
      className={`max-h-[min(420px,60svh)] overflow-y-auto p-1 ${className}`}
      {...props}
    />
  );
}

export function CommandEmpty({ className = "", ...props }: ComponentProps<typeof CommandPrimitive.Empty>) {
  return (
    <CommandPrimitive.Empty
      data-slot="command-empty"
      className={`py-6 text-center text-sm text-slate-500 ${className}`}
      {...props}
    />
  );
}

export function CommandGroup({ className = "", ...props }: ComponentProps<typeof CommandPrimitive.Group>) {
  return (
    <CommandPrimitive.Group
      data-slot="command-group"
      className={`text-slate-800 dark:text-slate-100 [&_[cmdk-group-heading]]:px-2 [&_[cmdk-group-heading]]:py-1.5 [&_[cmdk-group-heading]]:text-xs [&_[cmdk-group-heading]]:font-medium [&_[cmdk-group-heading]]:text-slate-500 ${className}`}
      {...props}
    />
  );
}

export function CommandItem({ className = "", ...props }: ComponentProps<typeof CommandPrimitive.Item>) {
  return (
    <CommandPrimitive.Item
      data-slot="command-item"
      className={`flex cursor-default items-center gap-2 rounded px-2 py-1.5 text-sm outline-none select-none data-[selected=true]:bg-slate-100 dark:data-[selected=true]:bg-slate-800 ${className}`}
      {...props}
    />
  );
}
