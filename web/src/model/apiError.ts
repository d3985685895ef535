// The error of a failed operation as the views show it: a sentence, an HTTP-like
// status and a code they can branch on.

export class ApiError extends Error {
  readonly status: number;
  readonly code: string;
  constructor(message: string, status: number, code: string) {
    super(message);
    this.name = "ApiError";
    this.status = status;
    this.code = code;
  }
}

export const NO_WORKSPACE = "Choose a workspace before importing.";

export function noWorkspaceError(): ApiError {
  return new ApiError(NO_WORKSPACE, 400, "workspace");
}

/** A refusal of a whole import: nothing of it is applied. */
export function validationError(message: string): ApiError {
  return new ApiError(message, 422, "validation_error");
}
