// The JSON report: the run, each result as it came, and the summary. Response
// headers and bodies and console lines are left out: they can be large, and
// they carry tokens and whatever a script logged.
import type { RunResult } from "../../workbench/runRecords";
import type { Reporter } from "./reporter";

function reported(result: RunResult) {
  const { response: _response, console: _console, ...rest } = result;
  return rest;
}

export function jsonReporter(): Reporter {
  let first = true;
  return (event) => {
    switch (event.type) {
      case "start":
        return `{"collection":${JSON.stringify(event.collection)},"iterations":${event.iterations},"results":[\n`;
      case "iteration":
        return "";
      case "result": {
        const text = `${first ? "" : ",\n"}${JSON.stringify(reported(event.result))}`;
        first = false;
        return text;
      }
      case "end":
        return `\n],"summary":${JSON.stringify(event.summary)},"stopped":${JSON.stringify(event.stopped)}}\n`;
    }
  };
}
