// One look for every menu: a right click offers what "…" does, so the
// context menus and the drop-down menus share their styles.
const PANEL =
  "z-50 rounded-md border border-slate-200 bg-white p-1 text-sm text-slate-800 shadow-lg dark:border-slate-800 dark:bg-slate-900 dark:text-slate-100";

export const MENU_CONTENT = `${PANEL} min-w-40`;
export const MENU_SUB_CONTENT = `${PANEL} min-w-48`;
export const MENU_ITEM =
  "flex cursor-default items-center gap-2 rounded px-2 py-1.5 outline-none select-none data-[disabled]:opacity-50 data-[highlighted]:bg-slate-100 dark:data-[highlighted]:bg-slate-800";
export const MENU_SUB_TRIGGER = `${MENU_ITEM} data-[state=open]:bg-slate-100 dark:data-[state=open]:bg-slate-800`;
export const MENU_SEPARATOR = "my-1 h-px bg-slate-200 dark:bg-slate-800";
export const MENU_DESTRUCTIVE = "text-red-600 dark:text-red-400";
