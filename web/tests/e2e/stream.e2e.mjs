// Streamed answers in the browser through the real core: an event stream is
// shown event by event while the server is still sending, searchable, beside
// its raw text; a slow 100 MB body shows its text so far and Cancel ends it
// (the server sees the connection go); a stream that never ends, one that is
// not UTF-8, one with a line of megabytes and one cut mid-event are said in
// words; and a stream of every line ending and field is read as the browser's
// own EventSource reads it.
import { expect, test } from "./harness.mjs";
import { startStreamServer } from "./streamServer.mjs";
import { openWorkbench, sendButton, urlField } from "./viewerSupport.mjs";

async function startSend(page, url) {
  await urlField(page).fill(url);
  await sendButton(page).click();
}

function eventCount(page, text) {
  return page.getByTestId("event-count").filter({ hasText: new RegExp(`^${text}$`) });
}

/** The drawn rows of the event list: [time, id, type, data] each. */
function drawnEvents(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll("[data-testid=event-rows] [data-row]")]
      .sort((a, b) => Number(a.getAttribute("data-row")) - Number(b.getAttribute("data-row")))
      .map((row) => [...row.querySelectorAll("button > span")].map((cell) => cell.textContent ?? "")),
  );
}

/** A journey on an open workbench beside a fresh stream server, with no page errors at the end. */
function streamTest(name, journey, { pageErrors = true } = {}) {
  test(name, async ({ page, server, errors }) => {
    const streams = await startStreamServer();
    try {
      await openWorkbench(page, server);
      await journey(page, streams);
    } finally {
      await streams.stop();
    }
    if (pageErrors) expect(errors.length === 0, `page errors: ${errors.join("; ")}`);
  });
}

streamTest(
  "stream: events show as they arrive, then the whole stream with search and its raw text",
  async (page, streams) => {
    await startSend(page, `${streams.base}/events`);
    // 999 events are in and the server holds the last one back: they are already listed.
    await eventCount(page, "999 events").waitFor();
    // The list follows the newest; its top holds the first.
    await page.getByTestId("event-rows").evaluate((list) => {
      list.scrollTop = 0;
    });
    await page
      .getByTestId("event-row")
      .filter({ hasText: /^\+[\d.]+ s1oddevent 1$/ })
      .waitFor();
    const first = (await drawnEvents(page))[0];
    expect(first?.[1] === "1" && first?.[2] === "odd" && first?.[3] === "event 1", `first row ${first}`);
    await page.getByText("Raw stream").waitFor();
    expect((await page.getByTestId("response-status").count()) === 0, "the answer is not complete yet");

    streams.release("/events");
    await page.getByTestId("response-status").filter({ hasText: "200" }).waitFor();
    await page.getByRole("tab", { name: "Events", selected: true }).waitFor();
    await eventCount(page, "1,000 events").waitFor();
    await page.getByRole("textbox", { name: "Search events" }).fill("LAST");
    await eventCount(page, "1 of 1,000 events").waitFor();
    const [last] = await drawnEvents(page);
    expect(last?.[1] === "1000" && last?.[2] === "last" && last?.[3] === "event 1000", `searched row ${last}`);
    await page.getByTestId("event-row").first().click();
    await page.getByTestId("event-detail").filter({ hasText: "event 1000" }).waitFor();
    await page.getByRole("region", { name: "Raw stream" }).getByText("id: 1", { exact: true }).first().waitFor();

    // History keeps the events (the latest thousand) and shows them when the entry is opened.
    await page.getByRole("button", { name: "History", exact: true }).click();
    await page.locator("[data-slot=history-row]").first().getByRole("button").first().click();
    await page
      .getByText("History keeps the status, time, size and the latest events. The body is not stored.")
      .waitFor();
    await eventCount(page, "1,000 events").waitFor();
  },
);

streamTest("stream: a slow 100 MB body shows as it streams and Cancel ends it", async (page, streams) => {
  await startSend(page, `${streams.base}/big`);
  await page.getByTestId("streaming-body").waitFor({ timeout: 10_000 });
  await page
    .getByRole("region", { name: "Body so far" })
    .getByText(/^0123456789abcdef/)
    .first()
    .waitFor();
  await page.getByTestId("transfer-progress").waitFor();
  await page.getByTestId("streaming-body").getByRole("button", { name: "Cancel" }).click();
  await page.getByTestId("response-error").filter({ hasText: "Cancelled." }).waitFor();
  const ended = await streams.ended("/big");
  expect(ended && !ended.finished, "the server saw the connection end before the body did");
  // What came stays in view under the cancel.
  await page.getByRole("region", { name: "Body so far" }).waitFor();
});

streamTest(
  "stream: a stream that never ends is cancelled, and bad streams are said in words",
  async (page, streams) => {
    await startSend(page, `${streams.base}/forever`);
    // Beats come every 50 ms and posts every 50 ms, so a count may be skipped: three or more.
    await eventCount(page, "([3-9]|\\d{2,}) events").waitFor();
    await page.getByTestId("streaming-body").getByRole("button", { name: "Cancel" }).click();
    await page.getByTestId("response-error").filter({ hasText: "Cancelled." }).waitFor();
    expect((await streams.ended("/forever"))?.finished === false, "the server saw the connection end");
    expect((await page.getByTestId("event-row").count()) >= 3, "the events that came stay listed");

    await startSend(page, `${streams.base}/latin1`);
    await page
      .getByText("The stream is not valid UTF-8: the bytes that are not are shown as \uFFFD.")
      .first()
      .waitFor();
    await page.getByTestId("event-row").filter({ hasText: "caf\uFFFD" }).waitFor();

    await startSend(page, `${streams.base}/long-line`);
    await page.getByTestId("response-status").filter({ hasText: "200" }).waitFor({ timeout: 20_000 });
    await eventCount(page, "2 events").waitFor();
    const rows = await drawnEvents(page);
    expect(rows[0]?.[3]?.endsWith("xxx…") && rows[1]?.[3] === "after the long line", `rows ${JSON.stringify(rows)}`);

    await startSend(page, `${streams.base}/cut`);
    await page.getByText("The stream ended inside an event: that unfinished event is not listed.").first().waitFor();
    await eventCount(page, "1 event").waitFor();
  },
);

streamTest(
  "stream: every line ending and field is read as the browser's EventSource reads it",
  async (page, streams) => {
    const url = `${streams.base}/mixed`;
    // The browser reads it on a page of the stream server's own origin (the app's page allows no such connection).
    const other = await page.context().newPage();
    await other.goto(`${streams.base}/blank`);
    const browserRead = await other.evaluate(
      (source) =>
        new Promise((resolve, reject) => {
          const events = [];
          const stream = new EventSource(source);
          const take = (event) => {
            events.push({ id: event.lastEventId, type: event.type, data: event.data });
            if (event.type === "end") {
              stream.close();
              resolve(events);
            }
          };
          for (const type of ["message", "greet", "multi", "lonely", "end"]) stream.addEventListener(type, take);
          stream.onerror = () => reject(new Error("EventSource failed"));
        }),
      url,
    );
    await other.close();
    await startSend(page, url);
    await page.getByTestId("response-status").filter({ hasText: "200" }).waitFor();
    await eventCount(page, `${browserRead.length} events`).waitFor();
    const ours = (await drawnEvents(page)).map(([, id, type, data]) => ({ id, type, data }));
    // A row shows the first line of the data, marked when there is more.
    const theirs = browserRead.map(({ id, type, data }) => ({
      id,
      type,
      data: data.includes("\n") ? `${data.split("\n")[0]}…` : data,
    }));
    expect(
      JSON.stringify(ours) === JSON.stringify(theirs),
      `ours ${JSON.stringify(ours)} vs ${JSON.stringify(theirs)}`,
    );
  },
  { pageErrors: false },
);
