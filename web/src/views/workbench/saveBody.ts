// The Download button's save, with its failure shown as a notice.
import { callNative } from "../../native";
import { saveFileThrough } from "../../native/saveFile";
import type { TabResponse } from "../../workbench/state";
import { toast } from "../../ui/toast";
import { downloadFileName, saveResponseBody } from "../viewer/download";
import { contentTypeOf } from "../viewer/responseKind";

export async function downloadResponseBody(response: TabResponse): Promise<void> {
  const outcome = await saveResponseBody(response, saveFileThrough(callNative), (bodyId, name) =>
    callNative("SaveBody", [bodyId, name]),
  );
  if (outcome.error) toast.error(outcome.error);
  // The panel answers only whether it saved: the name is the one it was offered.
  else if (outcome.saved) toast.success(`Saved ${downloadFileName(contentTypeOf(response.headers))}`);
}
