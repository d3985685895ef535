// The message being written: text, JSON (checked as it is typed) or binary
// (base64, or a file the core reads), with Send, Ping and the kept drafts.
import { useState } from "react";
import { messageProblem, type SocketFormat, type SocketMessageDraft } from "../../model/websocket";
import { Button } from "../../ui/button";
import { Choice } from "../../ui/choice";
import { Input, Textarea } from "../../ui/input";
import { FileField } from "../editor/FileField";

const FORMATS: ReadonlyArray<{ id: SocketFormat; label: string }> = [
  { id: "text", label: "Text" },
  { id: "json", label: "JSON" },
  { id: "binary", label: "Binary" },
];

export interface MessageComposerProps {
  compose: SocketMessageDraft;
  saved: readonly SocketMessageDraft[];
  open: boolean;
  onCompose: (compose: SocketMessageDraft) => void;
  onSend: () => Promise<{ ok: boolean; message?: string }>;
  onPing: () => void;
  onKeep: (name: string) => void;
  onUse: (id: string) => void;
  onRemove: (id: string) => void;
}

export function MessageComposer({
  compose,
  saved,
  open,
  onCompose,
  onSend,
  onPing,
  onKeep,
  onUse,
  onRemove,
}: MessageComposerProps) {
  const [failure, setFailure] = useState("");
  const [name, setName] = useState("");
  // Blank JSON is not worth a warning until Send.
  const problem = compose.format === "json" && compose.content.trim() === "" ? null : messageProblem(compose);
  const send = () => {
    setFailure("");
    void onSend().then((answer) => {
      if (!answer.ok) setFailure(answer.message ?? "");
    });
  };
  return (
    <div data-slot="message-composer" className="flex min-h-0 flex-1 flex-col gap-2 p-3">
      <div className="flex items-center gap-2">
        <Choice
          label="Message format"
          value={compose.format}
          options={FORMATS}
          onChoose={(format) => onCompose({ ...compose, format })}
        />
        <span className="flex-1" />
        <Button size="sm" variant="ghost" disabled={!open} onClick={onPing}>
          Ping
        </Button>
        <Button size="sm" variant="primary" disabled={!open || problem !== null} onClick={send}>
          Send
        </Button>
      </div>
      {compose.format === "binary" ? (
        <FileField
          compact
          label="File to send"
          path={compose.file ?? ""}
          onChange={(file) => onCompose({ ...compose, ...(file ? { file } : { file: "" }) })}
        />
      ) : null}
      <Textarea
        aria-label="Message"
        placeholder={
          compose.format === "binary" ? "Bytes as base64" : compose.format === "json" ? '{"type": "hello"}' : "Message"
        }
        value={compose.content}
        spellCheck={false}
        onChange={(event) => onCompose({ ...compose, content: event.target.value })}
        onKeyDown={(event) => {
          if (event.key === "Enter" && (event.ctrlKey || event.metaKey) && open && problem === null) {
            event.preventDefault();
            send();
          }
        }}
        className="min-h-24 flex-1 font-mono text-[13px]"
      />
      <p role="alert" data-testid="message-problem" className="min-h-4 text-xs text-red-600">
        {problem ?? failure}
      </p>
      <div className="flex items-center gap-2">
        <Input
          aria-label="Draft name"
          placeholder="Draft name"
          value={name}
          onChange={(event) => setName(event.target.value)}
          className="h-7 flex-1 text-xs"
        />
        <Button
          size="sm"
          onClick={() => {
            onKeep(name);
            setName("");
          }}
        >
          Keep draft
        </Button>
      </div>
      {saved.length > 0 ? (
        <ul aria-label="Kept drafts" className="flex flex-col gap-1 overflow-auto text-xs">
          {saved.map((message) => (
            <li key={message.id} className="flex items-center gap-2">
              <button
                type="button"
                className="min-w-0 flex-1 truncate text-left hover:underline"
                onClick={() => onUse(message.id)}
              >
                {message.name} <span className="text-slate-400">{message.format}</span>
              </button>
              <Button
                size="sm"
                variant="ghost"
                aria-label={`Remove ${message.name}`}
                onClick={() => onRemove(message.id)}
              >
                Remove
              </Button>
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}
