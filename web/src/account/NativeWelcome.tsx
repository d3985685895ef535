// The first-start screen for someone who has not signed in.
import { Button } from "../ui/button";

export interface NativeWelcomeProps {
  onCreate: () => void;
  onLogIn: () => void;
  onContinue: () => void;
}

export function NativeWelcome({ onCreate, onLogIn, onContinue }: NativeWelcomeProps) {
  return (
    <main
      data-testid="welcome"
      className="relative flex h-screen flex-col items-center justify-center bg-white px-6 text-slate-900 dark:bg-[#0b0f17] dark:text-slate-100"
    >
      {/* The window has no visible title bar, so this strip moves it. */}
      <div data-window-drag="" className="absolute inset-x-0 top-0 h-10" />
      <div className="flex w-full max-w-xs flex-col items-center gap-3 text-center">
        <img src="/favicon.svg" alt="Zembra" width={56} height={56} />
        <h1 className="mt-2 text-2xl font-semibold">Welcome to Zembra</h1>
        <p className="text-sm text-slate-600 dark:text-slate-400">Test any API, including ones on your own computer.</p>
        <div className="mt-4 flex w-full flex-col gap-2">
          <Button variant="primary" className="w-full justify-center" onClick={onCreate}>
            Create a free account
          </Button>
          <Button className="w-full justify-center" onClick={onLogIn}>
            Log in
          </Button>
          <Button variant="ghost" className="w-full justify-center" onClick={onContinue}>
            Continue without an account
          </Button>
        </div>
      </div>
    </main>
  );
}
