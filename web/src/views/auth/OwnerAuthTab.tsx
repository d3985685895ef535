// The Auth tab of a collection or a folder: what their requests inherit.
import type { Auth } from "../../model/documents";
import type { ResolvedAuth } from "../../workbench/inheritedAuth";
import type { TokenOutcome, TokenProgress } from "../../workbench/tokenOperations";
import { AuthEditor } from "./AuthEditor";

const NOTE = "Requests and folders below that inherit their authorization are sent with this one.";

/**
 * `inherited` is what a folder's parent gives; null for a collection, which
 * has nothing above it.
 */
export function OwnerAuthTab({
  auth,
  inherited,
  onChange,
  getNewToken,
}: {
  auth: Auth;
  inherited: ResolvedAuth | null;
  onChange: (auth: Auth) => void;
  getNewToken: (signal: AbortSignal, progress: TokenProgress) => Promise<TokenOutcome>;
}) {
  return (
    <div className="flex flex-col gap-3">
      <p className="text-xs text-slate-500 dark:text-slate-400">{NOTE}</p>
      <AuthEditor auth={auth} onChange={onChange} inherited={inherited} tokens={{ getNewToken }} />
    </div>
  );
}
