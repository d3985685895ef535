// The notice area: bottom right and compact on wide windows, top centre on
// narrow ones, always in the resolved appearance.
import type { CSSProperties } from "react";
import { useWideLayout } from "../sidebar/useWideLayout";
import { Toaster } from "../../ui/toast";
import type { AppearanceService } from "./appearance";
import { useAppearance } from "./useAppearance";

export function Notices({ appearance }: { appearance: AppearanceService }) {
  const { resolved } = useAppearance(appearance);
  const wide = useWideLayout();
  return (
    <Toaster
      theme={resolved}
      position={wide ? "bottom-right" : "top-center"}
      offset={wide ? { bottom: 36, right: 12 } : undefined}
      gap={8}
      className="zembra-notices"
      style={wide ? ({ "--width": "300px" } as CSSProperties) : undefined}
      toastOptions={{ className: wide ? "zembra-notice-compact" : "" }}
    />
  );
}
