// The account errors the client makes itself; the service's own {code,
// message} records pass through unchanged.
#pragma once

#include "base/result.h"

namespace zembra::account {

inline Error unreachableError() {
  return codedError("unreachable", "Zembra could not be reached. Check your connection and try again.");
}
inline Error notUnderstoodError() {
  return codedError("error", "Zembra is not answering right now. Try again in a minute.");
}
inline Error keychainError() {
  return codedError("keychain", "You could not be kept signed in, because this computer's keychain is locked.");
}

}  // namespace zembra::account
