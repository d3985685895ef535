// The "Account" section of the settings.
import type { ReactNode } from "react";
import type { Notify } from "../workbench/notices";
import { Button } from "../ui/button";
import { messageOf } from "../native/errors";
import type { User } from "../model/bridgeRecords";

export interface AccountSectionProps {
  user: User | null;
  signOut: () => Promise<void>;
  openDialog: (view: "sign-in" | "sign-up") => void;
  notify: Notify;
}

export function SettingsRow({ label, hint, children }: { label: string; hint?: string; children?: ReactNode }) {
  return (
    <div className="flex items-center justify-between gap-4 border-b border-slate-200 py-3 last:border-b-0 dark:border-slate-800">
      <div className="min-w-0">
        <p className="text-sm font-medium">{label}</p>
        {hint ? <p className="text-xs text-slate-500 dark:text-slate-400">{hint}</p> : null}
      </div>
      <div className="flex shrink-0 items-center gap-2 text-sm">{children}</div>
    </div>
  );
}

export function AccountSection({ user, signOut, openDialog, notify }: AccountSectionProps) {
  if (!user) {
    return (
      <SettingsRow label="You are not signed in" hint="Optional. Your work stays on this computer either way.">
        <Button onClick={() => openDialog("sign-in")}>Log in</Button>
        <Button variant="primary" onClick={() => openDialog("sign-up")}>
          Create a free account
        </Button>
      </SettingsRow>
    );
  }
  return (
    <div>
      <SettingsRow label="Name">
        <span className="truncate text-slate-700 dark:text-slate-300">{user.name}</span>
      </SettingsRow>
      <SettingsRow label="Email">
        <span className="truncate text-slate-700 dark:text-slate-300">{user.email}</span>
      </SettingsRow>
      <SettingsRow label="Session" hint="Logging out keeps the work on this computer.">
        <Button
          onClick={() => {
            signOut().catch((error: unknown) => notify({ kind: "error", title: messageOf(error) }));
          }}
        >
          Log out
        </Button>
      </SettingsRow>
    </div>
  );
}
