// The sign-in dialog: one of three views, with the email kept across them.
import { X } from "lucide-react";
import { type ComponentType, useState } from "react";
import type { Notify } from "../workbench/notices";
import { Dialog, DialogClose, DialogContent } from "../ui/dialog";
import type { AuthView } from "./accountStore";
import type { BotCheckProps } from "./BotCheckFrame";
import { EmailCodeView } from "./EmailCodeView";
import { messageOf } from "../native/errors";
import type { Challenge } from "../model/bridgeRecords";
import { SignInView } from "./SignInView";

export interface AuthActions {
  signIn: (email: string, password: string) => Promise<unknown>;
  startCode: (email: string, token: string) => Promise<Challenge>;
  finishCode: (challengeId: string, code: string, password: string) => Promise<unknown>;
  BotCheck: ComponentType<BotCheckProps>;
  openBrowser: (view: AuthView) => Promise<void>;
}

export interface AuthDialogProps {
  initialView: AuthView;
  actions: AuthActions;
  onClose: () => void;
  notify: Notify;
}

const FIRST_FIELD: Record<AuthView, string> = {
  "sign-in": "auth-email",
  "sign-up": "auth-code-email",
  forgot: "auth-code-email",
};

export function AuthDialog({ initialView, actions, onClose, notify }: AuthDialogProps) {
  const [view, setView] = useState<AuthView>(initialView);
  const [email, setEmail] = useState("");
  const [inBrowser, setInBrowser] = useState(false);

  const continueInBrowser = (from: AuthView) => {
    actions.openBrowser(from).then(
      () => {
        setInBrowser(true);
        setView("sign-in");
      },
      (error: unknown) => notify({ kind: "error", title: messageOf(error) }),
    );
  };

  return (
    <Dialog
      open
      onOpenChange={(open) => {
        if (!open) onClose();
      }}
    >
      <DialogContent
        data-testid="auth-dialog"
        className="max-w-sm gap-4 p-6"
        onOpenAutoFocus={(event) => {
          event.preventDefault();
          document.getElementById(FIRST_FIELD[view])?.focus();
        }}
      >
        <div className="flex items-center justify-between">
          <img src="/favicon.svg" alt="Zembra" width={28} height={28} />
          <DialogClose
            aria-label="Close"
            className="flex h-7 w-7 items-center justify-center rounded-md text-slate-500 outline-none hover:bg-slate-100 focus-visible:ring-2 focus-visible:ring-blue-500 dark:text-slate-400 dark:hover:bg-slate-800"
          >
            <X className="h-4 w-4" aria-hidden />
          </DialogClose>
        </div>
        {view === "sign-in" ? (
          <SignInView
            email={email}
            onEmail={setEmail}
            inBrowser={inBrowser}
            signIn={actions.signIn}
            onView={setView}
            notify={notify}
          />
        ) : (
          <EmailCodeView
            key={view}
            view={view}
            email={email}
            onEmail={setEmail}
            onView={setView}
            startCode={actions.startCode}
            finishCode={actions.finishCode}
            BotCheck={actions.BotCheck}
            onBrowser={() => continueInBrowser(view)}
            notify={notify}
          />
        )}
      </DialogContent>
    </Dialog>
  );
}
