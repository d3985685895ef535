// Log in with email and password.
import { type FormEvent, useState } from "react";
import type { Notify } from "../workbench/notices";
import { DialogDescription, DialogTitle } from "../ui/dialog";
import { Input } from "../ui/input";
import type { AuthView } from "./accountStore";
import { Field, FormMessage, LinkButton, PasswordInput, SubmitButton } from "./fields";
import { messageOf } from "../native/errors";

export interface SignInViewProps {
  email: string;
  onEmail: (email: string) => void;
  inBrowser: boolean;
  signIn: (email: string, password: string) => Promise<unknown>;
  onView: (view: AuthView) => void;
  notify: Notify;
}

export function SignInView({ email, onEmail, inBrowser, signIn, onView, notify }: SignInViewProps) {
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (busy) return;
    const trimmed = email.trim();
    if (trimmed === "" || password === "") {
      setMessage("Enter your email and password.");
      return;
    }
    setMessage("");
    setBusy(true);
    try {
      await signIn(trimmed, password);
      notify({ kind: "success", title: `Signed in as ${trimmed}` });
    } catch (error) {
      setMessage(messageOf(error));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form onSubmit={submit} noValidate className="flex flex-col gap-3">
      <DialogTitle>{inBrowser ? "Finish in your browser" : "Log in"}</DialogTitle>
      <DialogDescription>
        {inBrowser
          ? "Choose a password there. Then come back and log in with it."
          : "Use your Zembra email and password."}
      </DialogDescription>
      <Field id="auth-email" label="Email">
        <Input
          id="auth-email"
          type="email"
          autoComplete="username"
          value={email}
          onChange={(event) => onEmail(event.target.value)}
        />
      </Field>
      <Field id="auth-password" label="Password">
        <PasswordInput
          id="auth-password"
          autoComplete="current-password"
          value={password}
          onChange={(event) => setPassword(event.target.value)}
        />
      </Field>
      <FormMessage message={message} />
      <SubmitButton type="submit" spinning={busy}>
        Log in
      </SubmitButton>
      <div className="flex flex-col items-center gap-1 text-sm text-slate-600 dark:text-slate-400">
        <LinkButton onClick={() => onView("forgot")}>Forgot password?</LinkButton>
        <p>
          New to Zembra? <LinkButton onClick={() => onView("sign-up")}>Create a free account</LinkButton>
        </p>
      </div>
    </form>
  );
}
