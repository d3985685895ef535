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
inline constexpr std::array<std::string_view, 8> kKinds = {"collections", "folders", "requests", "environments",
                                                           "history",     "tabs",    "globals",  "settings"};

// History is read apart from the rest when the interface asks for it, so
// that the first drawing of a large workspace does not wait for it.
inline constexpr size_t kHistoryKind = 4;
static_assert(kKinds[kHistoryKind] == "history");

struct Workspace {
  std::array<std::vector<std::string>, kKinds.size()> lists;  // by the index of the kind in kKinds
  // The state document's text. Load gives "null" when none was ever saved;
  // an empty text given to Save keeps the stored one.
  std::string meta;
  // From Load: the stored files were damaged and what could be read was;
  // copies of them were kept beside them.
  bool damaged = false;
  // From Load: the history was left to Store::LoadHistory (its list is empty).
  bool historyApart = false;
};

// A workspace to save whose documents are already parsed, borrowed from the
// bridge's record: the store reads each one once, where texts would be
// written out from the record only to be parsed again.
struct Snapshot {
  std::array<std::vector<const json::Value*>, kKinds.size()> lists;
  std::string meta;  // as in Workspace
  // Kinds whose stored rows stay as they are, whatever the lists hold.
  std::array<bool, kKinds.size()> kept{};
};

// The bridge's record, which must outlive the snapshot: a missing or null
// list is empty, but a missing history keeps the stored one (the interface
// may save before it has read the history); a missing meta is not sent;
// anything else that is not a list is refused.
Result<Snapshot> snapshotFromJson(const json::Value& record);
// Every list present but a history left apart, meta as stored (null when
// none was ever saved), and "damaged": true when the stored files were found
// damaged. The documents go in as their texts (json::Raw): the store wrote
// each one canonically as it opened it, so the reply needs no second reading.
Result<json::Value> workspaceToJson(Workspace workspace);

}  // namespace zembra::store
