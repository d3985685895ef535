// The account at the foot of the mode rail.
import { UserRound } from "lucide-react";
import { Button } from "../ui/button";
import { Tooltip } from "../ui/tooltip";
import type { User } from "../model/bridgeRecords";
import { initialOf } from "./records";

export interface AccountButtonProps {
  user: User | null;
  onOpenAccount: () => void;
  onLogIn: () => void;
}

export function AccountButton({ user, onOpenAccount, onLogIn }: AccountButtonProps) {
  if (!user) {
    return (
      <Tooltip content="Log in" side="right">
        <Button variant="ghost" size="icon" aria-label="Log in" onClick={onLogIn}>
          <UserRound className="h-4 w-4" aria-hidden />
        </Button>
      </Tooltip>
    );
  }
  return (
    <Tooltip content={user.email} side="right">
      <button
        type="button"
        aria-label={`Account, ${user.email}`}
        data-testid="account-initial"
        onClick={onOpenAccount}
        className="flex h-7 w-7 items-center justify-center rounded-full bg-blue-600 text-xs font-semibold text-white outline-none focus-visible:ring-2 focus-visible:ring-blue-500 focus-visible:ring-offset-1 dark:bg-blue-500"
      >
        {initialOf(user)}
      </button>
    </Tooltip>
  );
}
