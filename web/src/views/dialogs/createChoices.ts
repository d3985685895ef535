// The things the "Create new" dialog makes, in their order.
export type CreateChoice = "request" | "websocket" | "collection" | "folder" | "environment";

export const CREATE_CHOICES: ReadonlyArray<{ choice: CreateChoice; label: string; description: string }> = [
  {
    choice: "request",
    label: "Request",
    description: "Send an HTTP request, such as GET or POST, and read the response.",
  },
  {
    choice: "websocket",
    label: "WebSocket",
    description: "Connect to a WebSocket server, send messages and watch what comes back.",
  },
  {
    choice: "collection",
    label: "Collection",
    description: "Keep related requests together, with variables they share.",
  },
  { choice: "folder", label: "Folder", description: "Group requests inside a collection." },
  {
    choice: "environment",
    label: "Environment",
    description: "Switch values such as the address or a key, for example between local and live.",
  },
];

/** The choice an arrow key moves to, wrapping at both ends. */
export function stepChoice(index: number, step: 1 | -1): number {
  const count = CREATE_CHOICES.length;
  return (index + step + count) % count;
}
