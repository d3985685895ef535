// The full pane for a response: redirect warning, status strip, toolbar, search and the chosen view.
import { Copy, Download, Search, TriangleAlert, WrapText } from "lucide-react";
import { type ClipboardEvent, useCallback, useMemo, useRef, useState } from "react";
import type { FlowReport } from "../../workbench/scriptFlow";
import type { TabResponse } from "../../workbench/state";
import type { RevealScript } from "../scripts/ConsolePanel";
import { TestsTitle, TestsView, testCounts } from "../scripts/TestsView";
import { Button } from "../../ui/button";
import { Spinner } from "../../ui/spinner";
import { Tabs, TabsList, TabsTrigger } from "../../ui/tabs";
import { toast } from "../../ui/toast";
import {
  ContextMenu,
  ContextMenuContent,
  ContextMenuItem,
  ContextMenuSeparator,
  ContextMenuSub,
  ContextMenuSubContent,
  ContextMenuSubTrigger,
  ContextMenuTrigger,
} from "../../ui/context-menu";
import { useDisplaySettings } from "../settings/displaySettings";
import { bytesToBase64 } from "../../native/saveFile";
import { BodyNote } from "./BodyNote";
import { bodyLanguage, Colourer } from "./colour";
import { EventLogView } from "./stream/EventLogView";
import { Timing } from "./Timing";
import type { FormatClient } from "./formatClient";
import type { LinedText } from "./lined";
import { LineView } from "./LineView";
import { HeadersView, Preview } from "./Preview";
import { SearchBar } from "./SearchBar";
import { StatusStrip } from "./StatusStrip";
import { type BodyView, useBodyTexts, viewText } from "./useBodyTexts";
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
const EVENTS = "events";
const ignoreReveal: RevealScript = () => {};

const VIEWS: Array<{ view: BodyView; label: string }> = [
  { view: "pretty", label: "Pretty" },
  { view: "raw", label: "Raw" },
  { view: "preview", label: "Preview" },
  { view: "headers", label: "Headers" },
  { view: "timing", label: "Timing" },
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
  // An event stream opens on its events.
  const [eventsShown, setEventsShown] = useState(true);
  const events = response.events ?? null;
  const showsEvents = eventsShown && events !== null && !showsTests;
  const rawStream = useMemo(() => (events ? viewText(response) : null), [events, response]);
  const lined: LinedText | null = texts.view === "pretty" ? texts.pretty : texts.view === "raw" ? texts.raw : null;
  const search = useBodySearch(isLineView(texts.view) && !showsTests && !showsEvents ? lined : null);
  const language = bodyLanguage(response.headers);
  const colourer = useMemo(() => (lined && language ? new Colourer(lined.text, language) : null), [lined, language]);
  const searchable = isLineView(texts.view) && !showsTests && !showsEvents;
  const settings = useDisplaySettings();
  // Pretty wraps as the settings say; Raw shows the lines as they came, scrolling sideways.
  const [wrapOverride, setWrapOverride] = useState<{ pretty?: boolean; raw?: boolean }>({});
  const wrap = texts.view === "raw" ? (wrapOverride.raw ?? false) : (wrapOverride.pretty ?? settings.wrapLines);
  const allSelected = useRef(false);

  const copyText = useCallback(
    (text: string) => {
      writeClipboard(text).then(
        () => toast("Copied"),
        () => toast.error("The body could not be copied."),
      );
    },
    [writeClipboard],
  );
  /** What the current view shows: the pretty text in Pretty, the body itself elsewhere. */
  const shownText = () => (lined ? lined.text : viewText(response));
  const copy = () => copyText(shownText());

  // "Select all" marks the whole text: only the rows in view are in the page, so the copy is made here.
  const onCopy = (event: ClipboardEvent) => {
    if (!allSelected.current) return;
    event.preventDefault();
    event.clipboardData.setData("text/plain", shownText());
  };
  const selectAll = (container: HTMLElement | null) => {
    allSelected.current = true;
    const body = container?.querySelector("[data-slot=line-view], [data-slot=headers-view], pre");
    const selection = window.getSelection();
    if (body && selection) {
      selection.removeAllRanges();
      const range = document.createRange();
      range.selectNodeContents(body);
      selection.addRange(range);
    }
  };
  const bodyArea = useRef<HTMLDivElement>(null);

  const showsLoading = isLineView(texts.view) && !lined && !showsTests && !showsEvents;

  return (
    <div data-slot="response-body" className="flex min-h-0 flex-1 flex-col">
      {response.redirectBlocked === "cross-origin-with-secrets" && <RedirectWarning response={response} />}
      <StatusStrip
        status={response.status}
        timeMs={response.timeMs}
        sizeBytes={response.sizeBytes}
        redirects={Math.max(0, (response.hops?.length ?? 0) - 1)}
      />
      <BodyNote response={response} onSave={() => onDownload(response)} />
      <div className="flex items-center gap-1 border-b border-slate-200 px-2 dark:border-slate-800">
        <Tabs
          value={showsTests ? TESTS : showsEvents ? EVENTS : texts.view}
          onValueChange={(value) => {
            setTestsShown(value === TESTS);
            setEventsShown(value === EVENTS);
            if (value !== TESTS && value !== EVENTS) texts.setView(value as BodyView);
          }}
        >
          <TabsList aria-label="Response view">
            {events ? <TabsTrigger value={EVENTS}>Events</TabsTrigger> : null}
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
            title="Wrap lines"
            aria-label="Wrap lines"
            aria-pressed={searchable && wrap}
            disabled={!searchable}
            onClick={() =>
              setWrapOverride((before) => ({ ...before, [texts.view === "raw" ? "raw" : "pretty"]: !wrap }))
            }
          >
            <WrapText className="size-4" aria-hidden="true" />
          </Button>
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
      <ContextMenu>
        <ContextMenuTrigger asChild>
          {/* biome-ignore lint/a11y/noStaticElementInteractions: it only watches copies and presses made inside the body */}
          <div
            ref={bodyArea}
            className="min-h-0 flex-1"
            onCopy={onCopy}
            onMouseDown={() => {
              allSelected.current = false;
            }}
          >
            {showsTests && tests ? (
              <TestsView report={tests} onReveal={onRevealScript} />
            ) : showsEvents && events ? (
              <div className="flex h-full min-h-0 flex-col">
                {events.notes.map((note) => (
                  <p key={note} role="status" className="px-3 py-1 text-xs text-amber-800 dark:text-amber-300">
                    {note}
                  </p>
                ))}
                <EventLogView events={events.items} dropped={events.dropped} raw={rawStream} live={false} />
              </div>
            ) : showsLoading ? (
              <LoadingBody />
            ) : lined && isLineView(texts.view) ? (
              <LineView
                key={listKey(lined)}
                lined={lined}
                wrap={wrap}
                query={search.open ? search.query : ""}
                current={search.open && search.current ? search.current : null}
                reveal={search.jump}
                colourer={colourer}
                label={texts.view === "pretty" ? "Pretty body" : "Raw body"}
              />
            ) : texts.view === "preview" ? (
              <Preview response={response} />
            ) : texts.view === "headers" ? (
              <HeadersView response={response} />
            ) : texts.view === "timing" ? (
              <Timing
                durationMs={response.durationMs ?? response.timeMs}
                phases={response.phases}
                hops={response.hops}
              />
            ) : null}
          </div>
        </ContextMenuTrigger>
        <ContextMenuContent aria-label="Body actions">
          <ContextMenuItem
            onSelect={() => {
              const selected = window.getSelection()?.toString() ?? "";
              copyText(!allSelected.current && selected !== "" ? selected : shownText());
            }}
          >
            Copy
          </ContextMenuItem>
          <ContextMenuSub>
            <ContextMenuSubTrigger>Copy as…</ContextMenuSubTrigger>
            <ContextMenuSubContent>
              <ContextMenuItem disabled={!texts.pretty} onSelect={() => texts.pretty && copyText(texts.pretty.text)}>
                Pretty text
              </ContextMenuItem>
              <ContextMenuItem onSelect={() => copyText(viewText(response))}>Raw text</ContextMenuItem>
              <ContextMenuItem onSelect={() => copyText(base64Of(response))}>Base64</ContextMenuItem>
            </ContextMenuSubContent>
          </ContextMenuSub>
          <ContextMenuSeparator />
          <ContextMenuItem onSelect={() => selectAll(bodyArea.current)}>Select all</ContextMenuItem>
          <ContextMenuItem disabled={!searchable} onSelect={() => search.setOpen(true)}>
            Search
          </ContextMenuItem>
        </ContextMenuContent>
      </ContextMenu>
    </div>
  );
}

/** The body's bytes in base64, as they came: a text body is taken as its UTF-8 bytes. */
function base64Of(response: TabResponse): string {
  return response.encoding === "base64" ? response.body : bytesToBase64(new TextEncoder().encode(response.body));
}
