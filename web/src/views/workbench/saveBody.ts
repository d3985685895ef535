// The Download button's save, with its failure shown as a notice.
import { callNative } from "../../native";
import type { TabResponse } from "../../workbench/state";
import { toast } from "../ui/toast";
import { saveResponseBody } from "../viewer/download";

export async function downloadResponseBody(response: TabResponse): Promise<void> {
  const outcome = await saveResponseBody(response, (name, base64) => callNative("SaveFile", [name, base64]));
  if (outcome.error) toast.error(outcome.error);
}
