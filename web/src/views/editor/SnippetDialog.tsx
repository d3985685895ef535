// The Code dialog: the request as a cURL, fetch, axios or Python snippet, with secrets as placeholders.
import { useEffect, useMemo, useRef, useState } from "react";
import { buildSnippet, SNIPPET_TARGETS, type SnippetTarget } from "../../interchange/snippets/builders";
import type { RequestDraft, Variable } from "../../model/documents";
import { Button } from "../../ui/button";
import { Dialog, DialogContent, DialogDescription, DialogTitle } from "../../ui/dialog";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../ui/tabs";

export type SnippetRequest = Pick<
  RequestDraft,
  "method" | "url" | "params" | "pathVariables" | "headers" | "body" | "auth"
>;

export interface SnippetDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  target: SnippetTarget;
  onTargetChange: (target: SnippetTarget) => void;
  request: SnippetRequest;
  variables: readonly Variable[];
  writeClipboard?: (text: string) => Promise<void>;
}

const COPIED_MS = 1500;
const defaultClipboard = (text: string) => navigator.clipboard.writeText(text);

export function SnippetDialog({
  open,
  onOpenChange,
  target,
  onTargetChange,
  request,
  variables,
  writeClipboard = defaultClipboard,
}: SnippetDialogProps) {
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(
    () => () => {
      if (timer.current) clearTimeout(timer.current);
    },
    [],
  );
  const snippet = useMemo(
    () => (open ? buildSnippet(target, { draft: request, variables }) : ""),
    [open, target, request, variables],
  );

  const copy = () => {
    writeClipboard(snippet).then(
      () => {
        setCopied(true);
        if (timer.current) clearTimeout(timer.current);
        timer.current = setTimeout(() => setCopied(false), COPIED_MS);
      },
      () => undefined,
    );
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-2xl">
        <DialogTitle>Code</DialogTitle>
        <DialogDescription>Secret values are shown as placeholders.</DialogDescription>
        <Tabs value={target} onValueChange={(value) => onTargetChange(value as SnippetTarget)}>
          <div className="flex items-center border-b border-slate-200 dark:border-slate-800">
            <TabsList aria-label="Snippet language">
              {SNIPPET_TARGETS.map(({ id, label }) => (
                <TabsTrigger key={id} value={id}>
                  {label}
                </TabsTrigger>
              ))}
            </TabsList>
            <Button size="sm" className="ml-auto" onClick={copy}>
              {copied ? "Copied" : "Copy"}
            </Button>
          </div>
          {SNIPPET_TARGETS.map(({ id }) => (
            <TabsContent key={id} value={id}>
              <pre
                data-testid="snippet"
                className="mt-2 max-h-[50vh] overflow-auto rounded-md bg-slate-100 p-3 font-mono text-xs break-all whitespace-pre-wrap text-slate-800 dark:bg-slate-950 dark:text-slate-200"
              >
                {id === target ? snippet : ""}
              </pre>
            </TabsContent>
          ))}
        </Tabs>
      </DialogContent>
    </Dialog>
  );
}
