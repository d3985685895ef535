import type { ComponentProps } from "react";
import { Group, Panel, Separator } from "react-resizable-panels";
import { cn } from "./cn";

export const ResizableGroup = ({ className, ...props }: ComponentProps<typeof Group>) => (
  <Group data-slot="resizable-group" className={cn("flex h-full w-full", className)} {...props} />
);

export const ResizablePanel = (props: ComponentProps<typeof Panel>) => <Panel data-slot="resizable-panel" {...props} />;

/** A handle between panels; `across` is for panels stacked one above the other. */
export const ResizableHandle = ({
  className,
  across = false,
  ...props
}: ComponentProps<typeof Separator> & { across?: boolean }) => (
  <Separator
    data-slot="resizable-handle"
    className={cn(
      "relative shrink-0 bg-slate-200 outline-none after:absolute hover:bg-blue-400 focus-visible:bg-blue-500 data-[separator=active]:bg-blue-500 dark:bg-slate-800",
      across ? "h-px w-full after:inset-x-0 after:-top-1 after:h-2" : "w-px after:inset-y-0 after:-left-1 after:w-2",
      className,
    )}
    {...props}
  />
);
