// The core's bound methods with their argument and result types. Records are
// typed loosely here until their subsystems define them.
import type { Request, Response, Workspace } from "../model/bridgeRecords";

export interface NativeMethods {
  /** Nothing when the call was cancelled. */
  Send(request: Request): Response | null;
  Load(dropLocked: boolean): Workspace;
  Save(workspace: Workspace): null;
  SaveFile(suggestedName: string, contentBase64: string): boolean;
  Account(): unknown;
  CheckAccount(): unknown;
  SignIn(email: string, password: string): unknown;
  StartEmailCode(email: string, botCheckToken: string): unknown;
  VerifyEmailCode(challengeId: string, code: string, password: string): unknown;
  SignOut(): null;
  WebApp(): string;
  OpenSignUp(): null;
  OpenForgotPassword(): null;
}
