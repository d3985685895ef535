import * as MenuPrimitive from "@radix-ui/react-context-menu";
import { ChevronRight } from "lucide-react";
import type { ComponentProps } from "react";

// The styles match the drop-down menus: a right click offers what "…" does.
const CONTENT =
  "z-50 min-w-40 rounded-md border border-slate-200 bg-white p-1 text-sm text-slate-800 shadow-lg dark:border-slate-800 dark:bg-slate-900 dark:text-slate-100";
const ITEM =
  "flex cursor-default items-center gap-2 rounded px-2 py-1.5 outline-none select-none data-[disabled]:opacity-50 data-[highlighted]:bg-slate-100 dark:data-[highlighted]:bg-slate-800";

export const ContextMenu = MenuPrimitive.Root;
export const ContextMenuTrigger = MenuPrimitive.Trigger;
export const ContextMenuSub = MenuPrimitive.Sub;

export function ContextMenuContent({ className = "", ...props }: ComponentProps<typeof MenuPrimitive.Content>) {
  return (
    <MenuPrimitive.Portal>
      <MenuPrimitive.Content data-slot="context-menu-content" className={`${CONTENT} ${className}`} {...props} />
    </MenuPrimitive.Portal>
  );
}

export function ContextMenuItem({
  className = "",
  destructive = false,
  ...props
}: ComponentProps<typeof MenuPrimitive.Item> & { destructive?: boolean }) {
  return (
    <MenuPrimitive.Item
      data-slot="context-menu-item"
      data-destructive={destructive || undefined}
      className={`${ITEM} ${destructive ? "text-red-600 dark:text-red-400" : ""} ${className}`}
      {...props}
    />
  );
}

export function ContextMenuSeparator({ className = "", ...props }: ComponentProps<typeof MenuPrimitive.Separator>) {
  return (
    <MenuPrimitive.Separator
      data-slot="context-menu-separator"
      className={`my-1 h-px bg-slate-200 dark:bg-slate-800 ${className}`}
      {...props}
    />
  );
}

export function ContextMenuSubTrigger({
  className = "",
  children,
  ...props
}: ComponentProps<typeof MenuPrimitive.SubTrigger>) {
  return (
    <MenuPrimitive.SubTrigger
      data-slot="context-menu-sub-trigger"
      className={`${ITEM} data-[state=open]:bg-slate-100 dark:data-[state=open]:bg-slate-800 ${className}`}
      {...props}
    >
      {children}
      <ChevronRight className="ml-auto h-3.5 w-3.5" aria-hidden />
    </MenuPrimitive.SubTrigger>
  );
}

export function ContextMenuSubContent({ className = "", ...props }: ComponentProps<typeof MenuPrimitive.SubContent>) {
  return (
    <MenuPrimitive.Portal>
      <MenuPrimitive.SubContent
        data-slot="context-menu-sub-content"
        className={`${CONTENT} min-w-48 ${className}`}
        {...props}
      />
    </MenuPrimitive.Portal>
  );
}
