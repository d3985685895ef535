import { ChevronDown, ChevronUp, X } from "lucide-react";
import { Button } from "../../ui/button";
import { Input } from "../../ui/input";
import { hitCounter } from "./search";
import type { BodySearch } from "./useBodySearch";

export function SearchBar({ search }: { search: BodySearch }) {
  const counter = hitCounter(search.query, search.index, search.hits.length);
  return (
    <div
      data-slot="search-bar"
      className="flex items-center gap-1 border-b border-slate-200 px-2 py-1 dark:border-slate-800"
    >
      <Input
        autoFocus
        placeholder="Search"
        aria-label="Search"
        spellCheck={false}
        value={search.query}
        className="h-7 max-w-64"
        onChange={(event) => search.setQuery(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            if (event.shiftKey) search.previous();
            else search.next();
          } else if (event.key === "Escape") {
            event.preventDefault();
            search.setOpen(false);
          }
        }}
      />
      <span
        data-testid="search-counter"
        aria-live="polite"
        className="min-w-20 px-1 text-xs text-slate-500 tabular-nums"
      >
        {counter}
      </span>
      <Button variant="ghost" size="icon" aria-label="Previous match" title="Previous match" onClick={search.previous}>
        <ChevronUp className="size-4" aria-hidden="true" />
      </Button>
      <Button variant="ghost" size="icon" aria-label="Next match" title="Next match" onClick={search.next}>
        <ChevronDown className="size-4" aria-hidden="true" />
      </Button>
      <Button
        variant="ghost"
        size="icon"
        aria-label="Close search"
        title="Close search"
        onClick={() => search.setOpen(false)}
      >
        <X className="size-4" aria-hidden="true" />
      </Button>
    </div>
  );
}
