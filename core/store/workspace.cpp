/*
 * Converts between the bridge's JSON record and the forms the store exchanges. A record coming in
 * becomes lists of pointers into it, with only the state document written out as text. A Workspace
 * going out is consumed: its document texts are moved into the reply unparsed, and only the state
 * document is parsed.
 */
#include "store/workspace.h"

#include "json/parse.h"
#include "json/write.h"

namespace zembra::store {

Result<Snapshot> snapshotFromJson(const json::Value& record) {
  if (!record.isObject()) return plainError("the workspace is not a JSON object");
  Snapshot snapshot;
  for (size_t k = 0; k < kKinds.size(); ++k) {
    const json::Value* list = record.find(kKinds[k]);
    // Only an absent history sets kept; an explicit null skips the list but leaves kept false, so
    // it counts as an empty history.
    if (!list && k == kHistoryKind) snapshot.kept[k] = true;
    if (!list || list->isNull()) continue;
    if (!list->isArray()) return plainError("the workspace's " + std::string(kKinds[k]) + " is not a list");
    auto& documents = snapshot.lists[k];
    documents.reserve(list->asArray().size());
    for (const json::Value& document : list->asArray()) documents.push_back(&document);
  }
  const json::Value* meta = record.find("meta");
  // An absent meta gives the empty text, while a null one is written as "null".
  snapshot.meta = meta ? json::write(*meta) : std::string();
  return snapshot;
}

Result<json::Value> workspaceToJson(Workspace workspace) {
  json::Value record{json::Object{}};
  for (size_t k = 0; k < kKinds.size(); ++k) {
    if (k == kHistoryKind && workspace.historyApart) continue;
    json::Array documents;
    documents.reserve(workspace.lists[k].size());
    for (std::string& text : workspace.lists[k]) documents.push_back(json::Raw{std::move(text)});
    record.set(kKinds[k], std::move(documents));
  }
  auto meta = json::parse(workspace.meta.empty() ? std::string_view("null") : std::string_view(workspace.meta));
  if (!meta) return wrapError("read the saved state", std::move(meta).error());
  record.set("meta", std::move(meta).value());
  if (workspace.damaged) record.set("damaged", true);
  return record;
}

}  // namespace zembra::store
