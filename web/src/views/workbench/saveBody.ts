// The Download button's save, with its failure shown as a notice.
import { callNative } from "../../native";
import { saveFileThrough } from "../../native/saveFile";
import type { TabResponse } from "../../workbench/state";
import { toast } from "../../ui/toast";
import { saveResponseBody } from "../viewer/download";

export async function downloadResponseBody(response: TabResponse): Promise<void> {
  const outcome = await saveResponseBody(response, saveFileThrough(callNative));
  if (outcome.error) toast.error(outcome.error);
}
