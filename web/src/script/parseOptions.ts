// How a script's text is read as JavaScript: as the body of an async
// function, so return and top-level await are allowed. The runtime's syntax
// errors and the editor's marks read it the same way.
export const SCRIPT_PARSE_OPTIONS = {
  ecmaVersion: "latest",
  sourceType: "script",
  allowReturnOutsideFunction: true,
  allowAwaitOutsideFunction: true,
  allowHashBang: true,
} as const;
