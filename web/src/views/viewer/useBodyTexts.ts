// The pane's formatted and raw texts for the response it shows. A change of
// the response object starts over; replies for an older response are dropped.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { TabResponse } from "../../workbench/state";
import { bodyLanguage } from "./colour";
import type { FormatClient } from "./formatClient";
import { type LinedText, linedText } from "./lined";
import { decodedBodyText, responseKind } from "./responseKind";

export const LARGE_BODY_BYTES = 262144;

export type BodyView = "pretty" | "raw" | "preview" | "headers" | "timing";

export interface BodyTexts {
  view: BodyView;
  setView: (view: BodyView) => void;
  large: boolean;
  pretty: LinedText | null;
  raw: LinedText | null;
  formatting: boolean;
  /** Large bodies only: pretty-print on request. */
  format: () => void;
}

export function isLargeBody(response: TabResponse): boolean {
  return response.sizeBytes > LARGE_BODY_BYTES;
}

/** The text the line views show: textual bodies that came as base64 are decoded. */
export function viewText(response: TabResponse): string {
  if (response.encoding !== "base64") return response.body;
  const kind = responseKind(response);
  return kind === "text" || kind === "html" ? decodedBodyText(response) : response.body;
}

interface TextsState {
  response: TabResponse;
  view: BodyView;
  pretty: LinedText | null;
  raw: LinedText | null;
  formatting: boolean;
}

/** Images, PDFs and other binary bodies open on Preview: their text is no use to read. */
export function opensOnPreview(response: TabResponse): boolean {
  const kind = responseKind(response);
  return kind === "image" || kind === "binary";
}

function arrivalState(response: TabResponse): TextsState {
  const large = isLargeBody(response);
  const view = opensOnPreview(response) ? "preview" : large ? "raw" : "pretty";
  return { response, view, pretty: null, raw: null, formatting: !large };
}

export function useBodyTexts(response: TabResponse, client: FormatClient): BodyTexts {
  const [state, setState] = useState<TextsState>(() => arrivalState(response));
  const current = useRef(response);
  current.current = response;

  // Reset during render so that no frame shows the previous response's texts.
  let shown = state;
  if (state.response !== response) {
    shown = arrivalState(response);
    setState(shown);
  }

  const apply = useCallback((forResponse: TabResponse, change: (state: TextsState) => TextsState) => {
    setState((previous) => (previous.response === forResponse ? change(previous) : previous));
  }, []);

  const ask = useCallback(
    (forResponse: TabResponse, pretty: boolean) => {
      client.format(viewText(forResponse), pretty, bodyLanguage(forResponse.headers)).then(
        (lined) => {
          if (current.current !== forResponse) return;
          apply(forResponse, (previous) =>
            pretty ? { ...previous, pretty: lined, formatting: false } : { ...previous, raw: lined },
          );
        },
        () => {
          // Without a worker the body is still readable unformatted.
          if (current.current !== forResponse) return;
          const plain = linedText(viewText(forResponse));
          apply(forResponse, (previous) =>
            pretty ? { ...previous, pretty: plain, formatting: false } : { ...previous, raw: plain },
          );
        },
      );
    },
    [client, apply],
  );

  useEffect(() => {
    ask(response, !isLargeBody(response));
  }, [response, ask]);

  const large = isLargeBody(response);

  // A small body's raw lines are split on the page once the pretty text is there.
  const hasPretty = shown.pretty !== null;
  const smallRaw = useMemo(
    () => (!large && hasPretty ? linedText(viewText(response)) : null),
    [large, hasPretty, response],
  );

  const setView = useCallback((view: BodyView) => setState((previous) => ({ ...previous, view })), []);

  const format = useCallback(() => {
    const forResponse = current.current;
    setState((previous) => ({ ...previous, view: "pretty", formatting: true }));
    ask(forResponse, true);
  }, [ask]);

  return {
    view: shown.view,
    setView,
    large,
    pretty: shown.pretty,
    raw: large ? shown.raw : smallRaw,
    formatting: shown.formatting,
    format,
  };
}
