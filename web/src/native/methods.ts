// The core's bound methods with their argument and result types. The account
// records are checked again on arrival (account/records.ts): the page trusts
// nothing it did not make itself.
import type {
  Challenge,
  Cookie,
  CookieFilter,
  DeviceAuthorization,
  KeptBody,
  OAuth2Settings,
  OAuth2Token,
  Request,
  Response,
  RunCollectionAnswer,
  RunCollectionRequest,
  User,
  Workspace,
} from "../model/bridgeRecords";
import type { HistoryEntry } from "../model/documents";
import type { Job, Outcome } from "../model/scriptJob";
import type { SocketConnection, SocketEnded, SocketOutgoing } from "../model/websocket";

export interface NativeMethods {
  /** Nothing when the call was cancelled. */
  Send(request: Request): Response | null;
  /** Everything but the history, which LoadHistory gives. */
  Load(dropLocked: boolean): Workspace;
  /** The stored history, newest first. */
  LoadHistory(): HistoryEntry[];
  Save(workspace: Workspace): null;
  /** False when the save panel was cancelled. */
  SaveFile(suggestedName: string, contentBase64: string): boolean;
  /** A body the core keeps, by the `bodyId` of its response; fails with "body_gone" once it is not kept. */
  ReadBody(bodyId: string): KeptBody;
  /** The save panel, then the core copies the whole kept body there; false when the panel was cancelled. */
  SaveBody(bodyId: string, suggestedName: string): boolean;
  /** The core lets go of the bodies of every tab not listed. */
  KeepBodies(wanted: { tabs: string[] }): null;
  /** The open panel: the chosen file's path, null when it was cancelled. */
  ChooseFile(): string | null;
  /** Whether a file to send can be read now. */
  FileInfo(path: string): { readable: boolean; size: number };
  /** The stored user, without asking the service; null when no one is signed in. */
  Account(): User | null;
  /** The user as the service knows them now; null when the session has ended. */
  CheckAccount(): User | null;
  SignIn(email: string, password: string): User;
  StartEmailCode(email: string, botCheckToken: string): Challenge;
  VerifyEmailCode(challengeId: string, code: string, password: string): User;
  SignOut(): null;
  /** The address of the account's web app. */
  WebApp(): string;
  OpenSignUp(): null;
  OpenForgotPassword(): null;
  /** Runs one script in the script helper; what went wrong in the script is in the outcome. */
  RunScript(job: Job): Outcome;
  /** Starts the script helper now, so that the first script does not wait for it. */
  PrepareScripts(): null;
  /** Client credentials, password or refresh token: one request to the token endpoint. */
  OAuth2Token(settings: OAuth2Settings): OAuth2Token;
  /** The authorization code flow: the browser opened, the answer taken on a loopback address. */
  OAuth2Authorize(settings: OAuth2Settings): OAuth2Token;
  /** Asks for a device code and opens the page where it is approved. */
  OAuth2DeviceStart(settings: OAuth2Settings): DeviceAuthorization;
  /** Waits until the device code is approved, denied or expired. */
  OAuth2DevicePoll(settings: OAuth2Settings, device: DeviceAuthorization): OAuth2Token;
  /**
   * A WebSocket connection under the page's own id: runs while it is open
   * (posting "socket-open" and "socket-messages") and answers how it ended;
   * a failed handshake is its error. Cancelling it drops the connection.
   */
  SocketOpen(connection: SocketConnection): SocketEnded;
  SocketSend(id: string, message: SocketOutgoing): null;
  /** Starts the closing handshake. */
  SocketClose(id: string, close: { code: number; reason: string }): null;
  /** The cookie jar; each call below answers with the whole jar as it is then. */
  Cookies(): Cookie[];
  /** Adds a cookie or changes one; `replacing` names the cookie edited (its name, domain and path as they were), `{}` for a new one. */
  SetCookie(cookie: Cookie, replacing: CookieFilter): Cookie[];
  DeleteCookies(filter: CookieFilter): Cookie[];
  /** Runs a collection or a folder of it in the core's runner, posting "run" events as it goes. */
  RunCollection(request: RunCollectionRequest): RunCollectionAnswer;
  /** False when no run with that id is going. */
  PauseRun(runId: string, paused: boolean): boolean;
  /** Stops a run, the request under way included; its RunCollection still answers. */
  StopRun(runId: string): boolean;
}
