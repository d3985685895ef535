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
  tab,
  send,
  download,
  out,
}: {
  tab: Tab;
  send: () => Promise<TabResponse | null>;
  download: (r: TabResponse) => void;
  out: { api?: SendAndDownload };
}) {
  out.api = useSendAndDownload(tab, send, download);
  return null;
}

/** Renders the hook over one tab; each send waits until the test ends it with what the tab got. */
function harness(tab: Tab) {
  const download = vi.fn();
  const endings: Array<(response: TabResponse | null) => void> = [];
  const send = vi.fn(() => new Promise<TabResponse | null>((resolve) => endings.push(resolve)));
  const out: { api?: SendAndDownload } = {};
  render(<Probe tab={tab} send={send} download={download} out={out} />);
  const end = async (index: number, response: TabResponse | null) => {
    await act(async () => endings[index]?.(response));
  };
  return { download, send, out, end };
}

describe("send and download", () => {
  const before = response("old");
  const idle = makeTab("tab_1", blankDraft("c", 1), { response: before });

  test("the response of that send is saved once", async () => {
    const { download, send, out, end } = harness(idle);
    act(() => out.api?.sendAndDownload());
    expect(send).toHaveBeenCalledTimes(1);
    const after = response("new");
    await end(0, after);
    expect(download).toHaveBeenCalledWith(after);
    act(() => out.api?.send());
    await end(1, response("again"));
    expect(download).toHaveBeenCalledTimes(1);
  });

  test("a failed or cancelled send, which brings no response, saves nothing", async () => {
    const { download, out, end } = harness(idle);
    act(() => out.api?.sendAndDownload());
    await end(0, null);
    expect(download).not.toHaveBeenCalled();
  });

  test("an ordinary send drops the note", async () => {
    const { download, out, end } = harness(idle);
    act(() => out.api?.sendAndDownload());
    act(() => out.api?.send());
    await end(0, response("new"));
    await end(1, response("newer"));
    expect(download).not.toHaveBeenCalled();
  });
});
