// Damage that SQLite reads past in silence: a database file of no bytes
// (read as a new, empty workspace) and a write-ahead log whose committed
// frames are cut off by a damaged one (read as the workspace of an earlier
// save). Found before SQLite opens the files, so copies of both can be kept
// beside them before anything is written.
#pragma once

#include <string>

#include "base/result.h"

namespace zembra::store {

// Whether the log (its bytes) holds a committed frame that SQLite's recovery
// would drop because a frame before it is damaged. A log whose last frames
// are cut short, as a crash in the middle of a write leaves it, is sound.
bool logIsDamaged(std::string_view log);

// Looks at `database` (created by us just now when `existed` is false) and
// its log; when either is damaged, copies both to
// "<name>.damaged-<UTC time>" (rw-------) and answers true.
Result<bool> keepDamagedCopies(const std::string& database, bool existed);

}  // namespace zembra::store
