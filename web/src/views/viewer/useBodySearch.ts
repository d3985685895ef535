// The search bar's state over the text of the current view.
import { useCallback, useMemo, useState } from "react";
import type { HitRequest } from "./LineView";
import type { LinedText } from "./lined";
import { findHits, type Hit, nextHit, previousHit } from "./search";

export interface BodySearch {
  open: boolean;
  query: string;
  hits: Hit[];
  index: number;
  current: Hit | null;
  jump: HitRequest | null;
  setOpen: (open: boolean) => void;
  setQuery: (query: string) => void;
  next: () => void;
  previous: () => void;
}

export function useBodySearch(lined: LinedText | null): BodySearch {
  const [open, setOpenState] = useState(false);
  const [query, setQueryState] = useState("");
  const [index, setIndex] = useState(0);
  const [jump, setJump] = useState<HitRequest | null>(null);

  const hits = useMemo(() => (open && lined ? findHits(lined, query) : []), [open, lined, query]);
  const safeIndex = hits.length === 0 ? 0 : Math.min(index, hits.length - 1);
  const current = hits[safeIndex] ?? null;

  const goTo = useCallback((hit: Hit | undefined) => {
    if (hit) setJump((previous) => ({ line: hit.line, column: hit.column, token: (previous?.token ?? 0) + 1 }));
  }, []);

  const setQuery = useCallback(
    (text: string) => {
      setQueryState(text);
      setIndex(0);
      if (lined && text !== "") goTo(findHits(lined, text, 1)[0]);
    },
    [lined, goTo],
  );

  const step = useCallback(
    (move: (current: number, count: number) => number) => {
      if (hits.length === 0) return;
      const target = move(safeIndex, hits.length);
      setIndex(target);
      goTo(hits[target]);
    },
    [hits, safeIndex, goTo],
  );

  const setOpen = useCallback((next: boolean) => {
    setOpenState(next);
    if (!next) {
      setQueryState("");
      setIndex(0);
    }
  }, []);

  return {
    open,
    query,
    hits,
    index: safeIndex,
    current,
    jump,
    setOpen,
    setQuery,
    next: useCallback(() => step(nextHit), [step]),
    previous: useCallback(() => step(previousHit), [step]),
  };
}
