/*
 * Keeps the latest response body of each tab, in memory or in a cache file, and gives it back by
 * id. One mutex guards the map, the byte count held_ and clock_, which both numbers the ids and
 * orders the uses. keep() replaces a tab's entry, then has fitBudget() move older bodies to files.
 * read() and copyTo() take what they need under the lock and do the file work after releasing it.
 */
#include "send/body_store.h"

#include "base/base64.h"
#include "send/body_buffer.h"

namespace zembra::send {
namespace {

Result<std::string> rawBytes(const std::string& body, const std::string& encoding) {
  if (encoding == "base64") return base64::decode(body);
  return body;
}

}  // namespace

Error bodyGone() {
  return codedError(kBodyGone, "This response's body is no longer kept. Send the request again to see it.");
}

bool BodyStore::has(const std::string& id) {
  std::lock_guard lock(mu_);
  return find(id) != nullptr;
}

std::string BodyStore::keep(const std::string& tab, const Response& response) {
  std::lock_guard lock(mu_);
  Kept kept;
  // The clock makes the id new for each response, so after "t#5" is replaced by "t#9" the old id
  // no longer matches in find().
  kept.id = tab + "#" + std::to_string(++clock_);
  kept.lastUse = clock_;
  kept.encoding = response.encoding;
  // Set only here: a body that fitBudget() moves to a file later still reads as not partial.
  kept.partial = response.file != nullptr;
  if (response.file) {
    kept.file = response.file;
  } else {
    kept.body = response.body;
  }
  auto [at, added] = tabs_.try_emplace(tab);
  // The old body's size must come off before the assignment below overwrites it.
  if (!added) held_ -= at->second.body.size();
  at->second = std::move(kept);
  held_ += at->second.body.size();
  fitBudget(&at->second);
  return at->second.id;
}

BodyStore::Kept* BodyStore::find(const std::string& id) {
  // The last "#" is the separator, so a tab name may hold one itself: "a#b#7" belongs to tab
  // "a#b".
  auto hash = id.rfind('#');
  if (hash == std::string::npos) return nullptr;
  auto at = tabs_.find(id.substr(0, hash));
  if (at == tabs_.end() || at->second.id != id) return nullptr;
  at->second.lastUse = ++clock_;
  return &at->second;
}

void BodyStore::fitBudget(const Kept* spare) {
  while (held_ > budget_ && folder_) {
    Kept* oldest = nullptr;
    for (auto& [tab, kept] : tabs_)
      if (&kept != spare && !kept.body.empty() && (!oldest || kept.lastUse < oldest->lastUse)) oldest = &kept;
    if (!oldest) return;
    // A body that cannot be written out stays in memory: losing it would be worse.
    auto raw = rawBytes(oldest->body, oldest->encoding);
    auto file = raw ? folder_->create() : Result<CacheFile>(raw.error());
    // Going on would pick the same body again and never end.
    if (!file || !file->append(*raw)) return;
    oldest->file = std::make_shared<CacheFile>(std::move(file).value());
    held_ -= oldest->body.size();
    std::string().swap(oldest->body);
  }
}

Result<json::Value> BodyStore::read(const std::string& id) {
  std::shared_ptr<CacheFile> file;
  Response out;
  bool partial = false;
  {
    std::lock_guard lock(mu_);
    Kept* kept = find(id);
    if (!kept) return bodyGone();
    if (!kept->file) {
      out.body = kept->body;
      out.encoding = kept->encoding;
    }
    // Sharing the pointer keeps the file alive if the tab's entry is replaced during the read.
    file = kept->file;
    partial = kept->partial;
  }
  // Read outside the lock: 50 MB from disk should not hold up other sends.
  if (file) {
    // utf8Cut must see the byte after the cut to tell whether it splits a sequence, hence more
    // than the limit is read.
    std::string head = TRY(file->read(0, kBodyLimit + 3));
    head.resize(utf8Cut(head, kBodyLimit));
    setBody(out, std::move(head));
  }
  json::Object record;
  record.reserve(3);
  record.emplace_back("body", std::move(out.body));
  record.emplace_back("encoding", std::move(out.encoding));
  record.emplace_back("partial", partial);
  return json::Value(std::move(record));
}

Status BodyStore::copyTo(const std::string& id, const std::string& path) {
  std::shared_ptr<CacheFile> file;
  std::string body, encoding;
  {
    std::lock_guard lock(mu_);
    Kept* kept = find(id);
    if (!kept) return bodyGone();
    file = kept->file;
    if (!file) {
      body = kept->body;
      encoding = kept->encoding;
    }
  }
  if (file) return file->copyTo(path);
  return saveBytes(path, TRY(rawBytes(body, encoding)));
}

void BodyStore::keepOnly(const std::set<std::string>& tabs) {
  std::lock_guard lock(mu_);
  for (auto at = tabs_.begin(); at != tabs_.end();) {
    if (tabs.contains(at->first)) {
      ++at;
      continue;
    }
    held_ -= at->second.body.size();
    at = tabs_.erase(at);
  }
}

size_t BodyStore::held() {
  std::lock_guard lock(mu_);
  return held_;
}

}  // namespace zembra::send
