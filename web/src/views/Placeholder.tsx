import { useEffect, useState } from "react";
import { callNative } from "../native";

// A first page that proves the round trip to the core.
export function Placeholder() {
  const [webApp, setWebApp] = useState<string>("");
  const [failure, setFailure] = useState<string>("");
  useEffect(() => {
    callNative("WebApp", []).then(setWebApp, (error: Error) => setFailure(error.message));
  }, []);
  return (
    <main className="flex h-screen flex-col items-center justify-center gap-2 bg-white text-slate-900 dark:bg-[#0b0f17] dark:text-slate-100">
      <h1 className="text-2xl font-semibold">Zembra</h1>
      <p data-testid="web-app">{failure ? failure : webApp}</p>
    </main>
  );
}
