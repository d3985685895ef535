// "Send and download": send, and save the body of the response that send
// brings; an error or a cancel saves nothing, and a plain send started
// meanwhile takes the download back.
import { useCallback, useRef } from "react";
import type { Tab, TabResponse } from "../../workbench/state";

export interface SendAndDownload {
  send: () => void;
  sendAndDownload: () => void;
}

export function useSendAndDownload(
  activeTab: Tab | null,
  send: () => Promise<TabResponse | null>,
  download: (response: TabResponse) => void,
): SendAndDownload {
  const wanted = useRef<object | null>(null);

  const plainSend = useCallback(() => {
    wanted.current = null;
    void send();
  }, [send]);

  const sendAndDownload = useCallback(() => {
    if (!activeTab || activeTab.sending) return;
    const mine = {};
    wanted.current = mine;
    void send().then((response) => {
      if (wanted.current !== mine) return;
      wanted.current = null;
      if (response) download(response);
    });
  }, [activeTab, send, download]);

  return { send: plainSend, sendAndDownload };
}
