import * as MenuPrimitive from "@radix-ui/react-context-menu";
import { ChevronRight } from "lucide-react";
import type { ComponentProps } from "react";
import {
  MENU_CONTENT,
  MENU_DESTRUCTIVE,
  MENU_ITEM,
  MENU_SEPARATOR,
  MENU_SUB_CONTENT,
  MENU_SUB_TRIGGER,
} from "./menuStyles";

export const ContextMenu = MenuPrimitive.Root;
export const ContextMenuTrigger = MenuPrimitive.Trigger;
export const ContextMenuSub = MenuPrimitive.Sub;

export function ContextMenuContent({ className = "", ...props }: ComponentProps<typeof MenuPrimitive.Content>) {
  return (
    <MenuPrimitive.Portal>
      <MenuPrimitive.Content data-slot="context-menu-content" className={`${MENU_CONTENT} ${className}`} {...props} />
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
      className={`${MENU_ITEM} ${destructive ? MENU_DESTRUCTIVE : ""} ${className}`}
      {...props}
    />
  );
}

export function ContextMenuSeparator({ className = "", ...props }: ComponentProps<typeof MenuPrimitive.Separator>) {
  return (
    <MenuPrimitive.Separator
      data-slot="context-menu-separator"
      className={`${MENU_SEPARATOR} ${className}`}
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
      className={`${MENU_SUB_TRIGGER} ${className}`}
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
        className={`${MENU_SUB_CONTENT} ${className}`}
        {...props}
      />
    </MenuPrimitive.Portal>
  );
}
