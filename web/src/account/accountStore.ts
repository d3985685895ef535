// The account store: who is signed in and which sign-in dialog is open. It
// lives beside the workbench state and never touches the workspace.
import type { NativeCall } from "../workbench/nativeCall";
import type { Challenge, User } from "../model/bridgeRecords";
import { requireChallenge, requireUser, userOf } from "./records";

export type DialogState = "closed" | "sign-in" | "sign-up";
export type AuthView = "sign-in" | "sign-up" | "forgot";

export interface AccountState {
  user: User | null;
  dialog: DialogState;
}

export interface AccountStore {
  getState(): AccountState;
  subscribe(listener: () => void): () => void;
  initAccount(): Promise<User | null>;
  signIn(email: string, password: string): Promise<User>;
  signOut(): Promise<void>;
  openDialog(view: "sign-in" | "sign-up"): void;
  closeDialog(): void;
  startCode(email: string, token: string): Promise<Challenge>;
  finishCode(challengeId: string, code: string, password: string): Promise<User>;
  openBrowser(view: AuthView): Promise<void>;
  webAddress(): Promise<string>;
}

export function createAccountStore(native: NativeCall): AccountStore {
  let state: AccountState = { user: null, dialog: "closed" };
  const listeners = new Set<() => void>();
  const change = (patch: Partial<AccountState>) => {
    state = { ...state, ...patch };
    for (const listener of [...listeners]) listener();
  };

  function checkInBackground(user: User): void {
    native("CheckAccount", []).then(
      (answer) => {
        const checked = userOf(answer);
        // An answer for someone who has since signed out or changed is stale.
        if (checked === undefined || state.user?.id !== user.id) return;
        change({ user: checked });
      },
      () => {
        // Offline or refused: the stored user stays signed in.
      },
    );
  }

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    async initAccount() {
      let user: User | null = null;
      try {
        user = userOf(await native("Account", [])) ?? null;
      } catch {
        user = null;
      }
      change({ user });
      if (user) checkInBackground(user);
      return user;
    },
    async signIn(email, password) {
      const user = requireUser(await native("SignIn", [email, password]));
      change({ user, dialog: "closed" });
      return user;
    },
    async signOut() {
      await native("SignOut", []);
      change({ user: null });
    },
    openDialog: (view) => change({ dialog: view }),
    closeDialog: () => change({ dialog: "closed" }),
    async startCode(email, token) {
      return requireChallenge(await native("StartEmailCode", [email, token]));
    },
    async finishCode(challengeId, code, password) {
      const user = requireUser(await native("VerifyEmailCode", [challengeId, code, password]));
      change({ user, dialog: "closed" });
      return user;
    },
    async openBrowser(view) {
      await native(view === "sign-up" ? "OpenSignUp" : "OpenForgotPassword", []);
    },
    webAddress: () => native("WebApp", []),
  };
}
