// The settings page and the list of its sections shown in the sidebar panel.
import type { ReactNode } from "react";
import { SettingsRow } from "../../account/AccountSection";
import { cn } from "../../ui/cn";
import { Choice } from "../../ui/choice";
import type { AppearanceChoice } from "./preferences";
import { SETTINGS_SECTIONS, type SettingsSection, sectionLabel } from "./settingsSections";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../ui/select";
import {
  BODY_FONT_SIZES,
  type DisplaySettings,
  pageDisplaySettings,
  useDisplaySettings,
} from "../settings/displaySettings";
import { SHORTCUTS_NOTE, shortcutList } from "./shortcuts";

export function SettingsSectionList({
  current,
  onChoose,
}: {
  current: SettingsSection;
  onChoose: (section: SettingsSection) => void;
}) {
  return (
    <nav aria-label="Settings sections" className="flex flex-col gap-0.5 p-2">
      {SETTINGS_SECTIONS.map(({ id, label }) => (
        <button
          key={id}
          type="button"
          aria-current={id === current ? "page" : undefined}
          onClick={() => onChoose(id)}
          className={cn(
            "rounded-md px-2 py-1.5 text-left text-sm outline-none focus-visible:ring-2 focus-visible:ring-blue-500",
            id === current
              ? "bg-slate-200 font-medium text-slate-900 dark:bg-slate-800 dark:text-white"
              : "text-slate-600 hover:bg-slate-100 dark:text-slate-400 dark:hover:bg-slate-900",
          )}
        >
          {label}
        </button>
      ))}
    </nav>
  );
}

const THEMES: ReadonlyArray<{ id: AppearanceChoice; label: string }> = [
  { id: "light", label: "Light" },
  { id: "dark", label: "Dark" },
  { id: "system", label: "System" },
];

export interface SettingsPageProps {
  section: SettingsSection;
  onSection: (section: SettingsSection) => void;
  wide: boolean;
  appearance: AppearanceChoice;
  onAppearance: (choice: AppearanceChoice) => void;
  account: ReactNode;
  /** Shortcuts are written with macOS signs there, with "Ctrl+" elsewhere. */
  mac: boolean;
  scripts: ReactNode;
  network: ReactNode;
}

const ON_OFF = [
  { id: "on", label: "On" },
  { id: "off", label: "Off" },
] as const;

const PANE_LAYOUTS = [
  { id: "side-by-side", label: "Side by side" },
  { id: "stacked", label: "Stacked" },
] as const;

function DisplayRows({
  settings,
  update,
}: {
  settings: DisplaySettings;
  update: (change: Partial<DisplaySettings>) => void;
}) {
  return (
    <>
      <SettingsRow label="Body text size" hint="The response body and its line numbers.">
        <Select value={String(settings.bodyFontSize)} onValueChange={(size) => update({ bodyFontSize: Number(size) })}>
          <SelectTrigger aria-label="Body text size" className="w-24">
            <SelectValue />
          </SelectTrigger>
          <SelectContent>
            {BODY_FONT_SIZES.map((size) => (
              <SelectItem key={size} value={String(size)}>
                {size} px
              </SelectItem>
            ))}
          </SelectContent>
        </Select>
      </SettingsRow>
      <SettingsRow label="Wrap lines" hint="Long lines of a Pretty body wrap; Raw keeps them whole.">
        <Choice
          label="Wrap lines"
          value={settings.wrapLines ? "on" : "off"}
          options={ON_OFF}
          onChoose={(choice) => update({ wrapLines: choice === "on" })}
        />
      </SettingsRow>
      <SettingsRow label="Request and response" hint="Stacked suits a narrow window.">
        <Choice
          label="Request and response"
          value={settings.paneLayout}
          options={PANE_LAYOUTS}
          onChoose={(paneLayout) => update({ paneLayout })}
        />
      </SettingsRow>
    </>
  );
}

export function SettingsPage({
  section,
  onSection,
  wide,
  appearance,
  onAppearance,
  account,
  mac,
  scripts,
  network,
}: SettingsPageProps) {
  const display = useDisplaySettings();
  return (
    <section data-testid="settings-page" className="flex min-h-0 flex-1 flex-col overflow-y-auto">
      {wide ? null : (
        <div
          role="tablist"
          aria-label="Settings sections"
          className="flex gap-1 border-b border-slate-200 px-3 dark:border-slate-800"
        >
          {SETTINGS_SECTIONS.map(({ id, label }) => (
            <button
              key={id}
              type="button"
              role="tab"
              aria-selected={id === section}
              onClick={() => onSection(id)}
              className={cn(
                "h-9 border-b-2 px-2 text-sm",
                id === section ? "border-blue-500 text-slate-900 dark:text-white" : "border-transparent text-slate-500",
              )}
            >
              {label}
            </button>
          ))}
        </div>
      )}
      <div className="w-full max-w-2xl p-6">
        <h1 className="mb-4 text-lg font-semibold">{sectionLabel(section)}</h1>
        {section === "appearance" ? (
          <>
            <SettingsRow label="Theme" hint="Stored on this computer.">
              <Choice label="Theme" value={appearance} options={THEMES} onChoose={onAppearance} />
            </SettingsRow>
            <DisplayRows settings={display} update={(change) => pageDisplaySettings().update(change)} />
          </>
        ) : section === "network" ? (
          network
        ) : section === "shortcuts" ? (
          <>
            {mac ? <p className="mb-3 text-sm text-slate-600 dark:text-slate-400">{SHORTCUTS_NOTE}</p> : null}
            <table className="w-full text-sm">
              <thead>
                <tr className="border-b border-slate-200 text-left text-xs text-slate-500 dark:border-slate-800">
                  <th className="py-1.5 font-medium">Action</th>
                  <th className="py-1.5 text-right font-medium">Keys</th>
                </tr>
              </thead>
              <tbody>
                {shortcutList(mac).map(({ keys, action }) => (
                  <tr key={action} className="border-b border-slate-100 last:border-b-0 dark:border-slate-900">
                    <td className="py-1.5">{action}</td>
                    <td className="py-1.5 text-right">
                      <kbd className="font-sans text-xs text-slate-600 dark:text-slate-300">{keys}</kbd>
                    </td>
                  </tr>
                ))}
              </tbody>
            </table>
          </>
        ) : section === "scripts" ? (
          scripts
        ) : (
          account
        )}
      </div>
    </section>
  );
}
