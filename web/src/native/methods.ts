// The core's bound methods with their argument and result types. Records are
// typed loosely here until their subsystems define them.
export interface NativeMethods {
  Send(request: unknown): unknown;
  Load(dropLocked: boolean): unknown;
  Save(workspace: unknown): null;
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
