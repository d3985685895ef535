import { Import, Plus } from "lucide-react";
import { Button } from "../../ui/button";
import { BrandLoader } from "./LoadingScreen";

export function EmptyWorkbench({
  loading,
  onNewRequest,
  onImport,
}: {
  loading: boolean;
  onNewRequest: () => void;
  onImport: () => void;
}) {
  return (
    <div data-testid="empty-workbench" className="flex h-full flex-col items-center justify-center gap-3 p-6">
      {loading ? (
        <BrandLoader />
      ) : (
        <div className="flex gap-2">
          <Button variant="primary" onClick={onNewRequest}>
            <Plus className="h-4 w-4" aria-hidden />
            New request
          </Button>
          <Button onClick={onImport}>
            <Import className="h-4 w-4" aria-hidden />
            Import
          </Button>
        </div>
      )}
    </div>
  );
}
