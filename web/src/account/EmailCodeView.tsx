// Create an account or reset a password with a code sent by email: the email
// step asks for a code (after the bot check), the code step finishes.
import { type ComponentType, type FormEvent, useEffect, useRef, useState } from "react";
import type { Notify } from "../workbench/notices";
import { DialogDescription, DialogTitle } from "../ui/dialog";
import { Input } from "../ui/input";
import type { AuthView } from "./accountStore";
import type { BotCheckProps } from "./BotCheckFrame";
import { CodeInput, type CodeInputHandle } from "./CodeInput";
import { CODE_LENGTH } from "./codeRules";
import { Field, FormMessage, LinkButton, PasswordInput, SubmitButton } from "./fields";
import { hasCode, messageOf } from "../native/errors";
import type { Challenge } from "../model/bridgeRecords";

export const MIN_PASSWORD_LENGTH = 10;

export type CodeView = "sign-up" | "forgot";

export const CODE_VIEW_TEXTS: Record<
  CodeView,
  { title: string; help: string; password: string; submit: string; success: (email: string) => string }
> = {
  "sign-up": {
    title: "Create a free account",
    help: "We'll email you a 6-digit code.",
    password: "Choose a password",
    submit: "Create account",
    success: (email) => `Signed in as ${email}`,
  },
  forgot: {
    title: "Forgot your password?",
    help: "We'll email you a 6-digit code.",
    password: "New password",
    submit: "Save password",
    success: () => "Your password was changed.",
  },
};

export interface EmailCodeViewProps {
  view: CodeView;
  email: string;
  onEmail: (email: string) => void;
  onView: (view: AuthView) => void;
  startCode: (email: string, token: string) => Promise<Challenge>;
  finishCode: (challengeId: string, code: string, password: string) => Promise<unknown>;
  BotCheck: ComponentType<BotCheckProps>;
  /** Continues the flow in the system browser. */
  onBrowser: () => void;
  notify: Notify;
}

type FocusTarget = { kind: "code"; index: number } | { kind: "password" } | null;

export function EmailCodeView(props: EmailCodeViewProps) {
  const { view, email, onEmail, onView, startCode, finishCode, BotCheck, onBrowser, notify } = props;
  const texts = CODE_VIEW_TEXTS[view];
  const [challengeId, setChallengeId] = useState("");
  const [code, setCode] = useState("");
  const [password, setPassword] = useState("");
  const [busy, setBusy] = useState(false);
  const [message, setMessage] = useState("");
  const [needsNewCode, setNeedsNewCode] = useState(false);
  const [startFailed, setStartFailed] = useState(false);
  const [countdown, setCountdown] = useState(0);
  const [round, setRound] = useState(0);
  const [attempt, setAttempt] = useState(0);
  const [token, setToken] = useState("");
  const [botFailed, setBotFailed] = useState(false);
  const [focus, setFocus] = useState<{ target: FocusTarget }>({ target: null });
  const codeInput = useRef<CodeInputHandle | null>(null);
  const passwordInput = useRef<HTMLInputElement | null>(null);
  const trimmed = email.trim();

  useEffect(() => {
    const target = focus.target;
    if (target?.kind === "code") codeInput.current?.focusBox(target.index);
    else if (target?.kind === "password") passwordInput.current?.focus();
  }, [focus]);

  useEffect(() => {
    if (countdown <= 0) return;
    const timer = window.setTimeout(() => setCountdown((left) => Math.max(0, left - 1)), 1000);
    return () => window.clearTimeout(timer);
  }, [countdown]);

  const start = async () => {
    if (busy || token === "") return;
    const taken = token;
    setToken("");
    setRound((value) => value + 1);
    setBusy(true);
    setMessage("");
    setStartFailed(false);
    try {
      const challenge = await startCode(trimmed, taken);
      setChallengeId(challenge.challengeId);
      setCode("");
      setNeedsNewCode(false);
      setCountdown(challenge.resendAfterS);
      setFocus({ target: { kind: "code", index: 0 } });
    } catch (error) {
      setMessage(messageOf(error));
      setStartFailed(true);
    } finally {
      setBusy(false);
    }
  };

  const finish = async () => {
    if (busy) return;
    if (code.length < CODE_LENGTH) {
      setMessage("Enter the 6-digit code from the email.");
      setFocus({ target: { kind: "code", index: code.length } });
      return;
    }
    if (password.length < MIN_PASSWORD_LENGTH) {
      setMessage("Use at least 10 characters for the password.");
      setFocus({ target: { kind: "password" } });
      return;
    }
    setBusy(true);
    setMessage("");
    try {
      await finishCode(challengeId, code, password);
      notify({ kind: "success", title: texts.success(trimmed) });
    } catch (error) {
      setMessage(messageOf(error));
      if (hasCode(error, "expired_code", "too_many_attempts")) {
        setNeedsNewCode(true);
        setCountdown(0);
        setCode("");
      } else if (hasCode(error, "invalid_code")) {
        setFocus({ target: { kind: "code", index: 0 } });
      }
    } finally {
      setBusy(false);
    }
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (challengeId === "") void start();
    else void finish();
  };

  const waitingForToken = token === "" && !botFailed;
  const botCheck = (
    <BotCheck
      round={round}
      attempt={attempt}
      onToken={(next) => {
        setToken(next);
        setBotFailed(false);
      }}
      onFail={() => {
        setToken("");
        setBotFailed(true);
      }}
    />
  );

  const trouble =
    botFailed || startFailed ? (
      <div
        data-testid="auth-trouble"
        className="flex flex-wrap items-center justify-center gap-x-2 text-sm text-slate-600 dark:text-slate-400"
      >
        <span>{botFailed ? "The security check did not finish." : "Not working?"}</span>
        {botFailed ? (
          <LinkButton
            onClick={() => {
              setBotFailed(false);
              setAttempt((value) => value + 1);
            }}
          >
            Try again
          </LinkButton>
        ) : null}
        <LinkButton onClick={onBrowser}>Continue in your browser</LinkButton>
      </div>
    ) : null;

  if (challengeId === "") {
    return (
      <form onSubmit={onSubmit} noValidate className="flex flex-col gap-3">
        {botCheck}
        <DialogTitle>{texts.title}</DialogTitle>
        <DialogDescription>{texts.help}</DialogDescription>
        <Field id="auth-code-email" label="Email">
          <Input
            id="auth-code-email"
            type="email"
            autoComplete="email"
            value={email}
            onChange={(event) => onEmail(event.target.value)}
          />
        </Field>
        <FormMessage message={message} />
        <SubmitButton
          type="submit"
          spinning={busy || waitingForToken}
          disabled={busy || token === "" || trimmed === ""}
        >
          Continue
        </SubmitButton>
        <div className="flex justify-center">
          <LinkButton onClick={() => onView("sign-in")}>Back to log in</LinkButton>
        </div>
        {trouble}
      </form>
    );
  }

  return (
    <form onSubmit={onSubmit} noValidate className="flex flex-col gap-3">
      {botCheck}
      <DialogTitle>Check your email</DialogTitle>
      <DialogDescription>{`We sent a code to ${trimmed}. It expires in 10 minutes.`}</DialogDescription>
      <CodeInput
        ref={codeInput}
        value={code}
        onChange={setCode}
        onComplete={() => setFocus({ target: { kind: "password" } })}
        disabled={busy || needsNewCode}
        invalid={message !== "" && code.length === CODE_LENGTH}
      />
      <Field id="auth-new-password" label={texts.password} hint="10+ characters">
        <PasswordInput
          ref={passwordInput}
          id="auth-new-password"
          autoComplete="new-password"
          aria-describedby="auth-new-password-hint"
          value={password}
          onChange={(event) => setPassword(event.target.value)}
        />
      </Field>
      <FormMessage message={message} />
      {needsNewCode ? (
        <SubmitButton spinning={busy || waitingForToken} disabled={busy || token === ""} onClick={() => void start()}>
          Send a new code
        </SubmitButton>
      ) : (
        <SubmitButton type="submit" spinning={busy}>
          {texts.submit}
        </SubmitButton>
      )}
      <div className="flex flex-wrap justify-center gap-x-4">
        {needsNewCode ? null : (
          <LinkButton disabled={busy || countdown > 0 || token === ""} onClick={() => void start()}>
            {countdown > 0 ? `Resend code in ${countdown}s` : "Resend code"}
          </LinkButton>
        )}
        <LinkButton
          onClick={() => {
            setChallengeId("");
            setMessage("");
          }}
        >
          Use a different email
        </LinkButton>
      </div>
      {trouble}
    </form>
  );
}
