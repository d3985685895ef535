// The workspace as the store exchanges it: each document of each kind as its
// JSON text, and the interface's state document on its own.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/value.h"

namespace zembra::store {

// The kinds, in the fixed order in which they are loaded and saved. A store
// written before a kind existed simply has no rows of it.
inline constexpr std::array<std::string_view, 9> kKinds = {
    "collections", "folders", "requests", "environments", "history", "tabs", "globals", "settings", "runs"};

struct Workspace {
  std::array<std::vector<std::string>, kKinds.size()> lists;  // by the index of the kind in kKinds
  // The state document's text. Load gives "null" when none was ever saved;
  // an empty text given to Save keeps the stored one.
  std::string meta;
  // From Load: the stored files were damaged and what could be read was;
  // copies of them were kept beside them.
  bool damaged = false;
};

// A workspace to save whose documents are already parsed, borrowed from the
// bridge's record: the store reads each one once, where texts would be
// written out from the record only to be parsed again.
struct Snapshot {
  std::array<std::vector<const json::Value*>, kKinds.size()> lists;
  std::string meta;  // as in Workspace
};

// The bridge's record, which must outlive the snapshot: a missing or null
// list is empty, a missing meta is not sent; anything else that is not a
// list is refused.
Result<Snapshot> snapshotFromJson(const json::Value& record);
// Every list present, meta as stored (null when none was ever saved), and
// "damaged": true when the stored files were found damaged.
Result<json::Value> workspaceToJson(const Workspace& workspace);

}  // namespace zembra::store
