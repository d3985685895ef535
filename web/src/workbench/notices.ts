// What the workbench tells the user in the notice area. The frame decides how
// a notice is drawn; a notice with an id replaces an earlier one with that id.

export interface NoticeAction {
  label: string;
  run: () => void;
}

export interface Notice {
  kind: "success" | "error" | "info";
  title: string;
  description?: string;
  id?: string;
  action?: NoticeAction;
}

export type Notify = (notice: Notice) => void;

export const SAVE_NOTICE_ID = "native-save";
export const DAMAGE_NOTICE_ID = "storage-damaged";
export const HISTORY_NOTICE_ID = "history-read";
export const DAMAGE_SENTENCE = "Your saved work could not be read completely.";
