// The labelled fields, links and submit button shared by the sign-in views.
import { Eye, EyeOff } from "lucide-react";
import { type ComponentProps, forwardRef, type ReactNode, useState } from "react";
import { Button } from "../ui/button";
import { cn } from "../ui/cn";
import { Input } from "../ui/input";
import { Spinner } from "../ui/spinner";

export function Field({
  id,
  label,
  hint,
  children,
}: {
  id: string;
  label: string;
  hint?: string;
  children: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-1">
      <label htmlFor={id} className="text-xs font-medium text-slate-700 dark:text-slate-300">
        {label}
      </label>
      {children}
      {hint ? (
        <p id={`${id}-hint`} className="text-xs text-slate-500 dark:text-slate-400">
          {hint}
        </p>
      ) : null}
    </div>
  );
}

export const PasswordInput = forwardRef<HTMLInputElement, Omit<ComponentProps<"input">, "type">>(function PasswordInput(
  { className, ...props },
  ref,
) {
  const [shown, setShown] = useState(false);
  return (
    <div className="relative">
      <Input ref={ref} type={shown ? "text" : "password"} className={cn("pr-9", className)} {...props} />
      <button
        type="button"
        aria-label={shown ? "Hide password" : "Show password"}
        onClick={() => setShown(!shown)}
        className="absolute top-0 right-0 flex h-8 w-8 items-center justify-center rounded-md text-slate-500 outline-none hover:text-slate-800 focus-visible:ring-2 focus-visible:ring-blue-500 dark:text-slate-400 dark:hover:text-slate-100"
      >
        {shown ? <EyeOff className="h-4 w-4" aria-hidden /> : <Eye className="h-4 w-4" aria-hidden />}
      </button>
    </div>
  );
});

export function LinkButton({ className, ...props }: ComponentProps<"button">) {
  return (
    <button
      type="button"
      className={cn(
        "rounded text-sm font-medium text-blue-600 outline-none hover:underline focus-visible:ring-2 focus-visible:ring-blue-500 disabled:pointer-events-none disabled:text-slate-400 dark:text-blue-400 dark:disabled:text-slate-500",
        className,
      )}
      {...props}
    />
  );
}

export function SubmitButton({
  spinning,
  children,
  ...props
}: ComponentProps<"button"> & { spinning: boolean; children: ReactNode }) {
  return (
    <Button variant="primary" className="w-full justify-center" aria-busy={spinning || undefined} {...props}>
      {spinning ? <Spinner /> : null}
      {children}
    </Button>
  );
}

export function FormMessage({ message }: { message: string }) {
  if (message === "") return null;
  return (
    <p role="alert" className="text-sm text-red-600 dark:text-red-400">
      {message}
    </p>
  );
}
