// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, test, vi } from "vitest";
import { createFormatClient, type WorkerPort } from "../../../src/views/viewer/formatClient";
import type { Hop } from "../../../src/model/bridgeRecords";
import { answerFormatRequest, type FormatReply, type FormatRequest } from "../../../src/views/viewer/formatRequest";
import { ResponsePane } from "../../../src/views/viewer/ResponsePane";
import { ResponseSummary } from "../../../src/views/viewer/ResponseSummary";
import { blankDraft } from "../../../src/workbench/drafts";
import { makeTab, type Tab, type TabResponse } from "../../../src/workbench/state";
import { installDomShims } from "../support/dom";

beforeAll(installDomShims);
afterEach(cleanup);

// The worker's own protocol, answered on the next turn of this thread.
function inThreadClient() {
  const port: WorkerPort = {
    onmessage: null,
    onerror: null,
    postMessage(request) {
      queueMicrotask(() => port.onmessage?.({ data: answerFormatRequest(request) } as MessageEvent<FormatReply>));
    },
  };
  return createFormatClient(() => port);
}

function response(overrides: Partial<TabResponse> = {}): TabResponse {
  const body = overrides.body ?? '{"a":1,"list":["ab","AB"]}';
  return {
    status: 200,
    headers: [{ key: "content-type", value: "application/json", enabled: true }],
    body,
    encoding: "utf-8",
    timeMs: 12,
    phases: [
      { name: "DNS", ms: 1 },
      { name: "Download", ms: 2 },
    ],
    sizeBytes: body.length,
    location: "",
    ...overrides,
  };
}

function tab(overrides: Partial<Tab> = {}): Tab {
  return makeTab("tab_1", blankDraft("col_1", 1), overrides);
}

async function renderPane(shown: Tab | null, onRetry = vi.fn(), onOpenEnvironment = vi.fn()) {
  render(
    <ResponsePane
      tab={shown}
      client={inThreadClient()}
      onRetry={onRetry}
      onCancel={vi.fn()}
      onDownload={vi.fn()}
      onOpenEnvironment={onOpenEnvironment}
      onRevealScript={vi.fn()}
    />,
  );
  await act(async () => undefined);
  return onRetry;
}

const bodyLines = () =>
  [...screen.getByTestId("line-view").querySelectorAll("[data-slot=line-view-row]")].map(
    (row) => row.lastElementChild?.textContent,
  );

describe("what the pane shows", () => {
  test.each([
    ["no active tab", null, "Response"],
    ["a tab that never sent", tab(), "Send a request to see the response."],
    ["a send in flight", tab({ sending: true }), "Sending"],
    [
      "a tab from history",
      tab({ historyMeta: { status: 201, timeMs: 5, sizeBytes: 10 } }),
      "History keeps the status, time and size. The body is not stored.",
    ],
  ])("%s", async (_, shown, text) => {
    await renderPane(shown);
    expect(screen.getByText(text)).toBeTruthy();
  });

  test("an error shows its message and Retry sends again unless sending", async () => {
    const onRetry = await renderPane(
      tab({ error: { message: "Could not connect to 127.0.0.1:9.", code: "upstream" } }),
    );
    expect(screen.getByText("Could not connect to 127.0.0.1:9.")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    expect(onRetry).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("button", { name: "Open environment" })).toBeNull();
  });

  test("an unknown variable offers to open the environment", async () => {
    const onOpen = vi.fn();
    await renderPane(
      tab({ error: { message: "Unknown variable '{{x}}'.", code: "unknown_variable" } }),
      vi.fn(),
      onOpen,
    );
    fireEvent.click(screen.getByRole("button", { name: "Open environment" }));
    expect(onOpen).toHaveBeenCalledTimes(1);
  });

  test("a small JSON body opens pretty-printed; Raw shows it as received", async () => {
    await renderPane(tab({ response: response() }));
    expect(screen.getByTestId("response-status").textContent).toBe("200 OK");
    expect(screen.getByTestId("response-time").textContent).toBe("12 ms");
    expect(bodyLines()).toEqual(["{", '  "a": 1,', '  "list": [', '    "ab",', '    "AB"', "  ]", "}"]);
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Raw" }));
    expect(bodyLines()).toEqual(['{"a":1,"list":["ab","AB"]}']);
  });

  test("a body over 256 KiB opens in Raw; Pretty waits for Format", async () => {
    const big = JSON.stringify({ items: Array.from({ length: 9000 }, (_, i) => ({ id: i, name: `item ${i}` })) });
    await renderPane(tab({ response: response({ body: big }) }));
    expect(screen.getByRole("tab", { name: "Raw" }).getAttribute("aria-selected")).toBe("true");
    // One line, drawn only as far as the view reaches: the rest is drawn as it scrolls sideways.
    const [drawn = ""] = bodyLines();
    expect(bodyLines()).toHaveLength(1);
    expect(big.startsWith(drawn) && drawn.length > 100 && drawn.length < 1000).toBe(true);
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Pretty" }));
    expect(screen.getByTestId("body-loading")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Format" })).toBeNull();
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Raw" }));
    fireEvent.click(screen.getByRole("button", { name: "Format" }));
    await act(async () => undefined);
    expect(screen.getByRole("tab", { name: "Pretty" }).getAttribute("aria-selected")).toBe("true");
    expect(bodyLines().slice(0, 3)).toEqual(["{", '  "items": [', "    {"]);
  });

  test("a blocked redirect warns with the location, and the 3xx status reads as info", async () => {
    await renderPane(
      tab({
        response: response({
          status: 302,
          redirectBlocked: "cross-origin-with-secrets",
          location: "https://other.test/",
        }),
      }),
    );
    const warning = screen.getByRole("alert");
    expect(within(warning).getByText("Redirect not followed")).toBeTruthy();
    expect(warning.textContent).toContain("Location: https://other.test/");
    expect(screen.getByTestId("response-status").className).toContain("sky");
  });

  test.each<[string, Partial<TabResponse>, string]>([
    [
      "an image",
      {
        headers: [{ key: "content-type", value: "image/png", enabled: true }],
        encoding: "base64",
        body: "iVBORw0KGgo=",
      },
      "img",
    ],
    ["binary data", { headers: [], encoding: "base64", body: "/wA=" }, "binary"],
    [
      "html",
      {
        headers: [{ key: "content-type", value: "text/html", enabled: true }],
        body: "<script>alert(1)</script><b>x</b>",
      },
      "iframe",
    ],
  ])("the preview of %s", async (_, overrides, kind) => {
    await renderPane(tab({ response: response(overrides) }));
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Preview" }));
    if (kind === "img") {
      expect(screen.getByRole("img", { name: "Response preview" }).getAttribute("src")).toBe(
        "data:image/png;base64,iVBORw0KGgo=",
      );
    } else if (kind === "binary") {
      expect(
        screen.getByText("This response is binary, so there is nothing to preview. Use Download to save it."),
      ).toBeTruthy();
    } else {
      const frame = screen.getByTitle("Response preview") as HTMLIFrameElement;
      expect(frame.getAttribute("sandbox")).toBe("");
      expect(frame.getAttribute("referrerpolicy")).toBe("no-referrer");
      expect(frame.getAttribute("srcdoc")).toBe(
        `<meta http-equiv="Content-Security-Policy" content="default-src 'none'; img-src data:; style-src 'unsafe-inline'"><script>alert(1)</script><b>x</b>`,
      );
    }
  });
});

describe("replies of the format worker", () => {
  test("a reply for a response that has since been replaced is dropped", async () => {
    // A worker that answers only when told, in any order.
    const held: FormatRequest[] = [];
    const port: WorkerPort = {
      onmessage: null,
      onerror: null,
      postMessage: (request) => held.push(request),
    };
    const client = createFormatClient(() => port);
    const release = (index: number) => {
      const request = held[index];
      if (request) port.onmessage?.({ data: answerFormatRequest(request) } as MessageEvent<FormatReply>);
    };
    const first = tab({ response: response({ body: '{"first":1}' }) });
    const second = { ...first, response: response({ body: '{"second":2}' }) };
    const handlers = {
      onRetry: vi.fn(),
      onCancel: vi.fn(),
      onDownload: vi.fn(),
      onOpenEnvironment: vi.fn(),
      onRevealScript: vi.fn(),
    };
    const view = render(<ResponsePane tab={first} client={client} {...handlers} />);
    view.rerender(<ResponsePane tab={second} client={client} {...handlers} />);
    await act(async () => release(0));
    expect(screen.getByTestId("body-loading")).toBeTruthy();
    await act(async () => release(1));
    expect(bodyLines()).toEqual(["{", '  "second": 2', "}"]);
  });
});

describe("search in the body", () => {
  test("counts hits ignoring case, wraps both ways and highlights the current one", async () => {
    await renderPane(tab({ response: response() }));
    fireEvent.click(screen.getByRole("button", { name: "Search the body" }));
    const field = screen.getByPlaceholderText("Search");
    expect(document.activeElement).toBe(field);
    const counter = () => screen.getByTestId("search-counter").textContent;
    expect(counter()).toBe("");
    fireEvent.change(field, { target: { value: "ab" } });
    expect(counter()).toBe("1 of 2");
    expect(screen.getAllByText(/^ab$/i).map((mark) => mark.getAttribute("data-current"))).toEqual(["true", null]);
    fireEvent.keyDown(field, { key: "Enter" });
    expect(counter()).toBe("2 of 2");
    fireEvent.keyDown(field, { key: "Enter" });
    expect(counter()).toBe("1 of 2");
    fireEvent.keyDown(field, { key: "Enter", shiftKey: true });
    expect(counter()).toBe("2 of 2");
    fireEvent.click(screen.getByRole("button", { name: "Next match" }));
    expect(counter()).toBe("1 of 2");
    fireEvent.change(field, { target: { value: "zz" } });
    expect(counter()).toBe("No matches");
    fireEvent.keyDown(field, { key: "Escape" });
    expect(screen.queryByPlaceholderText("Search")).toBeNull();
    expect(document.querySelectorAll("mark")).toHaveLength(0);
  });

  test("a body is coloured by its type; a folded block hides its lines and a hit inside it opens it again", async () => {
    await renderPane(tab({ response: response() }));
    const key = screen.getByText('"list"');
    expect(key.className).toContain("text-sky-800");
    expect(screen.getByText('"ab"').className).toContain("text-emerald-700");
    fireEvent.click(screen.getByRole("button", { name: "Fold line 3" }));
    expect(bodyLines()).toEqual(["{", '  "a": 1,', '  "list": [⋯', "  ]", "}"]);
    fireEvent.click(screen.getByRole("button", { name: "Search the body" }));
    fireEvent.change(screen.getByPlaceholderText("Search"), { target: { value: "AB" } });
    expect(bodyLines()).toEqual(["{", '  "a": 1,', '  "list": [', '    "ab",', '    "AB"', "  ]", "}"]);
    expect(screen.getByRole("button", { name: "Fold line 3" }).getAttribute("aria-expanded")).toBe("true");
  });

  test("search is off outside Pretty and Raw", async () => {
    await renderPane(tab({ response: response() }));
    fireEvent.mouseDown(screen.getByRole("tab", { name: "Headers" }));
    expect((screen.getByRole("button", { name: "Search the body" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByText("content-type")).toBeTruthy();
  });
});

describe("the status bar summary", () => {
  test.each([
    ["sending", tab({ sending: true }), "Sending…"],
    ["failed", tab({ error: { message: "x", code: "upstream" } }), "Request failed"],
    ["nothing yet", tab(), "No response yet"],
    ["blocked", tab({ response: response({ status: 0 }) }), "Blocked"],
    ["a response", tab({ response: response({ sizeBytes: 1536 }) }), "200·12 ms·1.5 KB"],
  ])("%s", (_, shown, text) => {
    render(<ResponseSummary tab={shown} />);
    expect(screen.getByTestId("response-summary").textContent).toBe(text);
  });

  test("the time opens the Timing panel with the total and each phase, Sending among them", () => {
    const phases = [
      { name: "DNS", ms: 1 },
      { name: "Connect", ms: 0.5 },
      { name: "TLS", ms: 2 },
      { name: "Sending", ms: 4 },
      { name: "Waiting", ms: 200 },
      { name: "Download", ms: 2 },
    ];
    render(<ResponseSummary tab={tab({ response: response({ phases }) })} />);
    fireEvent.click(screen.getByRole("button", { name: "Timing details, 12 ms" }));
    const panel = screen.getByRole("dialog");
    expect(within(panel).getByText("Timing")).toBeTruthy();
    const terms = [...panel.querySelectorAll("th")];
    expect(terms.map((term) => term.textContent)).toEqual([
      "Total",
      "DNS",
      "Connect",
      "TLS",
      "Sending",
      "Waiting",
      "Download",
    ]);
    // Values to two decimals: a loopback exchange takes well under a millisecond.
    const sending = terms.find((term) => term.textContent === "Sending");
    expect(sending?.parentElement?.lastElementChild?.textContent).toBe("4.00 ms");
    expect(within(panel).getByText("12.00 ms")).toBeTruthy();
    expect(panel.querySelectorAll("[data-slot=timing-bar]")).toHaveLength(6);
  });

  test("a history entry lists only the total", () => {
    render(<ResponseSummary tab={tab({ historyMeta: { status: 200, timeMs: 9, sizeBytes: 3 } })} />);
    fireEvent.click(screen.getByRole("button", { name: "Timing details, 9 ms" }));
    expect([...screen.getByRole("dialog").querySelectorAll("th")].map((term) => term.textContent)).toEqual(["Total"]);
  });

  test("a followed redirect: the strip counts it, the Timing panel lists each hop and the final connection", async () => {
    const connection = { httpVersion: "HTTP/1.1", remoteAddress: "127.0.0.1", remotePort: 8080, reused: false };
    const hops: Hop[] = [
      { method: "GET", url: "http://127.0.0.1:8080/old", status: 302, durationMs: 1.5, phases: [], connection },
      {
        method: "GET",
        url: "http://127.0.0.1:8080/new",
        status: 200,
        durationMs: 0.25,
        phases: [{ name: "Waiting", ms: 0.25 }],
        connection: { ...connection, reused: true },
      },
    ];
    const shown = tab({ response: response({ hops }) });
    await renderPane(shown);
    expect(screen.getByTestId("response-redirects").textContent).toBe("1 redirect");
    cleanup();

    render(<ResponseSummary tab={shown} />);
    fireEvent.click(screen.getByRole("button", { name: "Timing details, 12 ms" }));
    const panel = screen.getByRole("dialog");
    const listed = within(panel)
      .getAllByTestId("timing-hop")
      .map((hop) => hop.textContent);
    expect(listed).toEqual([
      "302 FoundGEThttp://127.0.0.1:8080/old1.50 msNew connection",
      "200 OKGEThttp://127.0.0.1:8080/new0.25 msReused connection · Waiting 0.25 ms",
    ]);
    expect(within(panel).getByText("1 redirect")).toBeTruthy();
    const details = within(panel).getByRole("region", { name: "Connection" });
    expect(within(details).getByText("127.0.0.1:8080")).toBeTruthy();
    expect(within(details).getByText("Reused")).toBeTruthy();
  });
});
