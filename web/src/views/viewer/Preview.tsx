// The Preview view, by response kind. HTML runs in a frame with every sandbox
// restriction behind a policy that allows only inline styles and data images.
import type { TabResponse } from "../../workbench/state";
import { decodedBodyText, imageSource, previewDocument, responseKind } from "./responseKind";

export const BINARY_SENTENCE = "This response is binary, so there is nothing to preview. Use Download to save it.";

export function Preview({ response }: { response: TabResponse }) {
  const kind = responseKind(response);
  switch (kind) {
    case "image":
      return (
        <div className="flex h-full items-center justify-center overflow-hidden p-4">
          <img src={imageSource(response)} alt="Response preview" className="max-h-full max-w-full object-contain" />
        </div>
      );
    case "html":
      return (
        <iframe
          title="Response preview"
          sandbox=""
          referrerPolicy="no-referrer"
          srcDoc={previewDocument(decodedBodyText(response))}
          className="h-full w-full border-0 bg-white"
        />
      );
    case "binary":
      return <p className="p-4 text-sm text-slate-500 dark:text-slate-400">{BINARY_SENTENCE}</p>;
    case "text":
      return (
        <pre className="h-full overflow-auto p-3 font-mono text-[12.5px] break-all whitespace-pre-wrap text-slate-800 dark:text-slate-200">
          {decodedBodyText(response)}
        </pre>
      );
  }
}

export function HeadersView({ response }: { response: TabResponse }) {
  return (
    <div data-slot="headers-view" className="h-full overflow-auto py-1 font-mono text-[12.5px]">
      {response.headers.map((header, index) => (
        // biome-ignore lint/suspicious/noArrayIndexKey: headers may repeat a name; their order is fixed
        <div key={index} className="flex px-3 leading-6">
          <span className="w-[160px] shrink-0 truncate text-slate-500 dark:text-slate-400">{header.key}</span>
          <span className="min-w-0 truncate text-slate-800 dark:text-slate-200">{header.value}</span>
        </div>
      ))}
    </div>
  );
}
