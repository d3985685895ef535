// "Send and download": note the tab and the response it has, send, and save
// the body of the next response that tab gets; an error or a cancel saves nothing.
import { useCallback, useEffect, useRef } from "react";
import type { Tab, TabResponse } from "../../workbench/state";

interface Note {
  tabId: string;
  response: TabResponse | null;
}

export interface SendAndDownload {
  send: () => void;
  sendAndDownload: () => void;
}

export function useSendAndDownload(
  tabs: readonly Tab[],
  activeTab: Tab | null,
  send: () => void,
  download: (response: TabResponse) => void,
): SendAndDownload {
  const note = useRef<Note | null>(null);

  useEffect(() => {
    const noted = note.current;
    if (!noted) return;
    const tab = tabs.find((candidate) => candidate.id === noted.tabId);
    if (tab?.sending) return;
    note.current = null;
    if (tab && !tab.error && tab.response && tab.response !== noted.response) download(tab.response);
  }, [tabs, download]);

  const plainSend = useCallback(() => {
    note.current = null;
    send();
  }, [send]);

  const sendAndDownload = useCallback(() => {
    if (!activeTab || activeTab.sending) return;
    note.current = { tabId: activeTab.id, response: activeTab.response };
    send();
  }, [activeTab, send]);

  return { send: plainSend, sendAndDownload };
}
