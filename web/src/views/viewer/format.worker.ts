// Formats response bodies and splits them into lines off the page's thread.
import { answerFormatRequest, type FormatRequest } from "./formatRequest";

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.onmessage = (event: MessageEvent<FormatRequest>) => {
  const reply = answerFormatRequest(event.data);
  scope.postMessage(reply, reply.folds ? [reply.offsets.buffer, reply.folds.buffer] : [reply.offsets.buffer]);
};
