// @vitest-environment jsdom
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, test, vi } from "vitest";
import { type SendAndDownload, useSendAndDownload } from "../../../src/views/workbench/useSendAndDownload";
import { blankDraft } from "../../../src/workbench/drafts";
import { makeTab, type Tab, type TabResponse } from "../../../src/workbench/state";

afterEach(cleanup);

const response = (body: string): TabResponse => ({
  status: 200,
  headers: [],
  body,
  encoding: "utf-8",
  timeMs: 1,
  phases: [],
  sizeBytes: body.length,
  location: "",
});

function Probe({
  tabs,
  send,
  download,
  out,
}: {
  tabs: Tab[];
  send: () => void;
  download: (r: TabResponse) => void;
  out: { api?: SendAndDownload };
}) {
  out.api = useSendAndDownload(tabs, tabs[0] ?? null, send, download);
  return null;
}

/** Renders the hook over a tab list that the test moves through a send. */
function harness(first: Tab) {
  const download = vi.fn();
  const send = vi.fn();
  const out: { api?: SendAndDownload } = {};
  const view = render(<Probe tabs={[first]} send={send} download={download} out={out} />);
  const show = (tab: Tab) => view.rerender(<Probe tabs={[tab]} send={send} download={download} out={out} />);
  return { download, send, out, show };
}

describe("send and download", () => {
  const before = response("old");
  const idle = makeTab("tab_1", blankDraft("c", 1), { response: before });

  test("the next response of the noted tab is saved once", () => {
    const { download, send, out, show } = harness(idle);
    act(() => out.api?.sendAndDownload());
    expect(send).toHaveBeenCalledTimes(1);
    show({ ...idle, sending: true });
    const after = response("new");
    show({ ...idle, sending: false, response: after });
    expect(download).toHaveBeenCalledWith(after);
    show({ ...idle, sending: false, response: response("again") });
    expect(download).toHaveBeenCalledTimes(1);
  });

  test.each([
    ["a failed send", { error: { message: "Could not connect.", code: "upstream" }, response: null }],
    ["a cancelled send", { response: before }],
  ])("%s saves nothing", (_, ending) => {
    const { download, out, show } = harness(idle);
    act(() => out.api?.sendAndDownload());
    show({ ...idle, sending: true });
    show({ ...idle, sending: false, ...ending });
    expect(download).not.toHaveBeenCalled();
  });

  test("an ordinary send drops the note", () => {
    const { download, out, show } = harness(idle);
    act(() => out.api?.sendAndDownload());
    act(() => out.api?.send());
    show({ ...idle, sending: true });
    show({ ...idle, sending: false, response: response("new") });
    expect(download).not.toHaveBeenCalled();
  });
});
