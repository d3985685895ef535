// The "Scripts" section of the settings: how long one script may run.
import { useState } from "react";
import { SettingsRow } from "../../account/AccountSection";
import {
  readScriptTimeLimit,
  SCRIPT_TIME_LIMITS,
  type StorageReader,
  type StorageWriter,
  writeScriptTimeLimit,
} from "../../native/storage";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../ui/select";

export function ScriptsSettings({ storage }: { storage: (StorageReader & StorageWriter) | null }) {
  const [seconds, setSeconds] = useState(() => readScriptTimeLimit(storage));
  return (
    <SettingsRow
      label="Time limit for each script"
      hint="A script that runs longer is stopped and its send ends. Stored on this computer."
    >
      <Select
        value={String(seconds)}
        onValueChange={(value) => {
          const next = Number(value);
          setSeconds(next);
          writeScriptTimeLimit(storage, next);
        }}
      >
        <SelectTrigger aria-label="Time limit for each script" className="w-28">
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {SCRIPT_TIME_LIMITS.map((limit) => (
            <SelectItem key={limit} value={String(limit)}>
              {`${limit} s`}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </SettingsRow>
  );
}
