// The notice area; notices replace each other by id and carry one action.
import type { ComponentProps } from "react";
import { Toaster as Sonner, toast } from "sonner";

export { toast };

export function Toaster(props: ComponentProps<typeof Sonner>) {
  return <Sonner data-slot="toaster" position="bottom-right" closeButton {...props} />;
}
