// A search box over the workspace's requests and two actions, dismissed as
// soon as a choice is made.
import { useMemo, useState } from "react";
import type { Collection, SavedRequest } from "../../model/documents";
import { useStore } from "../StoreProvider";
import { MethodBadge } from "../sidebar/MethodBadge";
import {
  Command,
  CommandDialog,
  CommandEmpty,
  CommandGroup,
  CommandInput,
  CommandItem,
  CommandList,
} from "../../ui/command";
import { type QuickOpenItem, rankQuickOpen, requestItems } from "./quickOpenItems";
import { useQuickOpenShortcut } from "./useQuickOpenShortcut";

export interface QuickOpenProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  workspaceId: string;
  collections: readonly Collection[];
  requests: readonly SavedRequest[];
  onNewRequest: () => void;
  onImport: () => void;
  onOpenRequest: (id: string) => void;
}

export function QuickOpenView(props: QuickOpenProps) {
  return (
    <CommandDialog
      open={props.open}
      onOpenChange={props.onOpenChange}
      title="Search"
      description="Search collections and requests"
    >
      {props.open ? <QuickOpenMenu {...props} /> : null}
    </CommandDialog>
  );
}

function QuickOpenMenu({
  onOpenChange,
  workspaceId,
  collections,
  requests,
  onNewRequest,
  onImport,
  onOpenRequest,
}: QuickOpenProps) {
  const [query, setQuery] = useState("");
  const items = useMemo(() => requestItems(workspaceId, collections, requests), [workspaceId, collections, requests]);
  const groups = useMemo(() => rankQuickOpen(items, query), [items, query]);

  const choose = (item: QuickOpenItem) => {
    if (item.kind === "new-request") onNewRequest();
    else if (item.kind === "import") onImport();
    else onOpenRequest(item.request.id);
    onOpenChange(false);
  };

  return (
    <Command shouldFilter={false} loop>
      <CommandInput value={query} onValueChange={setQuery} placeholder="Search collections and requests" autoFocus />
      <CommandList>
        <CommandEmpty>No matches.</CommandEmpty>
        {groups.actions.length > 0 ? (
          <CommandGroup heading="Actions">
            {groups.actions.map((item) => (
              <CommandItem key={item.value} value={item.value} onSelect={() => choose(item)}>
                {item.text}
              </CommandItem>
            ))}
          </CommandGroup>
        ) : null}
        {groups.requests.length > 0 ? (
          <CommandGroup heading="Requests">
            {groups.requests.map((item) =>
              item.kind === "request" ? (
                <CommandItem key={item.value} value={item.value} onSelect={() => choose(item)}>
                  <MethodBadge method={item.request.method} /> <span className="truncate">{item.request.name}</span>
                </CommandItem>
              ) : null,
            )}
          </CommandGroup>
        ) : null}
      </CommandList>
    </Command>
  );
}

/** Quick open on the workbench store: `paletteOpen` shows it, any choice or dismissal hides it. */
export function QuickOpen() {
  const store = useStore();
  const { state } = store;
  useQuickOpenShortcut(state.paletteOpen, store.setPalette);
  return (
    <QuickOpenView
      open={state.paletteOpen}
      onOpenChange={store.setPalette}
      workspaceId={state.workspaceId}
      collections={state.collections}
      requests={state.requests}
      onNewRequest={store.newRequest}
      onImport={() => store.setImport(true)}
      onOpenRequest={store.openRequest}
    />
  );
}
