// What an owner set to "Inherit from parent" is sent with, and from where.
import type { Auth } from "../../model/documents";
import type { ResolvedAuth } from "../../workbench/inheritedAuth";
import { authLabel } from "./authTypes";

export function inheritedSentence(inherited: ResolvedAuth, auth: Auth = inherited.auth): string {
  const { source } = inherited;
  if (source.kind === "nowhere" || source.kind === "own")
    return "Nothing above sets an authorization, so none is sent.";
  const from = source.kind === "folder" ? `folder “${source.name}”` : `collection “${source.name}”`;
  return auth.type === "none" ? `Sent without auth, as ${from} says.` : `Uses ${authLabel(auth.type)} from ${from}.`;
}

export function InheritedNote({ inherited }: { inherited: ResolvedAuth }) {
  return (
    <p data-testid="inherited-auth" className="text-sm text-slate-600 dark:text-slate-300">
      {inheritedSentence(inherited)}
    </p>
  );
}
