// The full pane for a response: redirect warning, status strip, toolbar, search and the chosen view.
import { Copy, Download, Search, TriangleAlert } from "lucide-react";
import { useCallback, useState } from "react";
import type { FlowReport } from "../../workbench/scriptFlow";
import type { TabResponse } from "../../workbench/state";
import type { RevealScript } from "../scripts/ConsolePanel";
import { TestsTitle, TestsView, testCounts } from "../scripts/TestsView";
import { Button } from "../../ui/button";
import { Spinner } from "../../ui/spinner";
import { Tabs, TabsList, TabsTrigger } from "../../ui/tabs";
import { toast } from "../../ui/toast";
import type { FormatClient } from "./formatClient";
import type { LinedText } from "./lined";
import { LineView } from "./LineView";
import { HeadersView, Preview } from "./Preview";
import { SearchBar } from "./SearchBar";
import { StatusStrip } from "./StatusStrip";
import { type BodyView, useBodyTexts } from "./useBodyTexts";
import { useBodySearch } from "./useBodySearch";

export interface ResponseBodyProps {
  response: TabResponse;
  client: FormatClient;
  onDownload: (response: TabResponse) => void;
  writeClipboard?: (text: string) => Promise<void>;
  /** What the send's scripts did; a Tests tab shows when post-response scripts ran. */
  report?: FlowReport | null;
  onRevealScript?: RevealScript;
}

const TESTS = "tests";
const ignoreReveal: RevealScript = () => {};

const VIEWS: Array<{ view: BodyView; label: string }> = [
  { view: "pretty", label: "Pretty" },
  { view: "raw", label: "Raw" },
  { view: "preview", label: "Preview" },
  { view: "headers", label: "Headers" },
];

function isLineView(view: BodyView): view is "pretty" | "raw" {
  return view === "pretty" || view === "raw";
}

function LoadingBody() {
  return (
    <div data-testid="body-loading" className="flex h-full items-center justify-center gap-2 text-sm text-slate-500">
      <Spinner />
      Formatting
    </div>
  );
}

export function RedirectWarning({ response }: { response: TabResponse }) {
  const location =
    response.location || response.headers.find((header) => header.key.toLowerCase() === "location")?.value || "";
  return (
    <div
      role="alert"
      className="mx-3 mt-3 flex gap-2 rounded-md border border-amber-300 bg-amber-50 p-3 text-sm text-amber-900 dark:border-amber-700/60 dark:bg-amber-950/40 dark:text-amber-200"
    >
      <TriangleAlert className="mt-0.5 size-4 shrink-0" aria-hidden="true" />
      <div className="min-w-0">
        <p className="font-semibold">Redirect not followed</p>
        <p>The redirect wasn't followed because it would send secrets to another host.</p>
        {location !== "" && (
          <p className="truncate">
            Location: <span className="font-mono">{location}</span>
          </p>
        )}
      </div>
    </div>
  );
}

// Each text gets a list of its own, which starts at the top.
const listIds = new WeakMap<LinedText, number>();
let lastListId = 0;
function listKey(lined: LinedText): number {
  let id = listIds.get(lined);
  if (id === undefined) {
    lastListId += 1;
    id = lastListId;
    listIds.set(lined, id);
  }
  return id;
}

const defaultClipboard = (text: string) => navigator.clipboard.writeText(text);

export function ResponseBody({
  response,
  client,
  onDownload,
  writeClipboard = defaultClipboard,
  report = null,
  onRevealScript = ignoreReveal,
}: ResponseBodyProps) {
  const texts = useBodyTexts(response, client);
  const [testsShown, setTestsShown] = useState(false);
  const tests = report?.testsRan ? report : null;
  const showsTests = testsShown && tests !== null;
  const lined: LinedText | null = texts.view === "pretty" ? texts.pretty : texts.view === "raw" ? texts.raw : null;
  const search = useBodySearch(isLineView(texts.view) && !showsTests ? lined : null);
  const searchable = isLineView(texts.view) && !showsTests;

  const copy = useCallback(() => {
    writeClipboard(response.body).then(
      () => toast("Copied"),
      () => toast.error("The body could not be copied."),
    );
  }, [response, writeClipboard]);

  const showsLoading = isLineView(texts.view) && !lined && !showsTests;

  return (
    <div data-slot="response-body" className="flex min-h-0 flex-1 flex-col">
      {response.redirectBlocked === "cross-origin-with-secrets" && <RedirectWarning response={response} />}
      <StatusStrip status={response.status} timeMs={response.timeMs} sizeBytes={response.sizeBytes} />
      <div className="flex items-center gap-1 border-b border-slate-200 px-2 dark:border-slate-800">
        <Tabs
          value={showsTests ? TESTS : texts.view}
          onValueChange={(value) => {
            setTestsShown(value === TESTS);
            if (value !== TESTS) texts.setView(value as BodyView);
          }}
        >
          <TabsList aria-label="Response view">
            {VIEWS.map(({ view, label }) => (
              <TabsTrigger key={view} value={view}>
                {label}
              </TabsTrigger>
            ))}
            {tests ? (
              <TabsTrigger value={TESTS}>
                <TestsTitle counts={testCounts(tests)} />
              </TabsTrigger>
            ) : null}
          </TabsList>
        </Tabs>
        <div className="ml-auto flex items-center gap-1">
          {texts.large && texts.view === "raw" && (
            <Button size="sm" onClick={texts.format}>
              Format
            </Button>
          )}
          <Button
            variant="ghost"
            size="icon"
            title="Search the body"
            aria-label="Search the body"
            aria-pressed={search.open}
            disabled={!searchable}
            onClick={() => search.setOpen(!search.open)}
          >
            <Search className="size-4" aria-hidden="true" />
          </Button>
          <Button variant="ghost" size="icon" title="Copy the body" aria-label="Copy the body" onClick={copy}>
            <Copy className="size-4" aria-hidden="true" />
          </Button>
          <Button
            variant="ghost"
            size="icon"
            title="Download the body"
            aria-label="Download the body"
            onClick={() => onDownload(response)}
          >
            <Download className="size-4" aria-hidden="true" />
          </Button>
        </div>
      </div>
      {search.open && searchable && <SearchBar search={search} />}
      <div className="min-h-0 flex-1">
        {showsTests && tests ? (
          <TestsView report={tests} onReveal={onRevealScript} />
        ) : showsLoading ? (
          <LoadingBody />
        ) : lined && isLineView(texts.view) ? (
          <LineView
            key={listKey(lined)}
            lined={lined}
            query={search.open ? search.query : ""}
            current={search.open && search.current ? search.current : null}
            centre={search.jump}
            label={texts.view === "pretty" ? "Pretty body" : "Raw body"}
          />
        ) : texts.view === "preview" ? (
          <Preview response={response} />
        ) : texts.view === "headers" ? (
          <HeadersView response={response} />
        ) : null}
      </div>
    </div>
  );
}
