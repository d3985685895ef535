// What replaces everything when the saved work could not be opened.
import type { FailureScreen } from "../../workbench/startup";
import { Button } from "../../ui/button";

export function FailureView({ screen, onChoose }: { screen: FailureScreen; onChoose: (dropLocked: boolean) => void }) {
  return (
    <main
      data-testid="start-failure"
      className="flex h-screen items-center justify-center bg-white px-6 text-slate-900 dark:bg-[#0b0f17] dark:text-slate-100"
    >
      <div data-window-drag="" className="absolute inset-x-0 top-0 h-10" />
      <div className="flex max-w-md flex-col items-center gap-3 text-center">
        <img src="/favicon.svg" alt="" width={40} height={40} />
        <h1 className="text-lg font-semibold">{screen.title}</h1>
        <p className="text-sm text-slate-600 dark:text-slate-400">{screen.text}</p>
        <p className="max-w-full rounded bg-slate-100 px-2 py-1 font-mono text-xs break-words text-slate-700 dark:bg-slate-900 dark:text-slate-300">
          {screen.message}
        </p>
        <div className="mt-2 flex flex-wrap justify-center gap-2">
          {screen.choices.map((choice, index) => (
            <Button
              key={choice.label}
              variant={index === 0 ? "primary" : "secondary"}
              onClick={() => onChoose(choice.dropLocked)}
            >
              {choice.label}
            </Button>
          ))}
        </div>
      </div>
    </main>
  );
}
