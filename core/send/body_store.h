// The last response body of each tab, kept by the core so the page need hold
// only the body of the tab it shows. Bodies stay in memory up to a budget;
// past it the ones least lately used move to cache files. Each body kept has
// an id of its own, handed to the page with the response, by which the page
// reads it again or saves it; an id no longer kept reads as gone.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "base/result.h"
#include "json/value.h"
#include "send/cache_file.h"
#include "send/records.h"

namespace zembra::send {

inline constexpr size_t kMemoryBudget = 64 << 20;
inline constexpr const char* kBodyGone = "body_gone";

// "This response's body is no longer kept. …", coded kBodyGone.
Error bodyGone();

class BodyStore {
 public:
  // `folder` may be null: bodies then stay in memory whatever the budget.
  explicit BodyStore(CacheFolder* folder, size_t memoryBudget = kMemoryBudget)
      : folder_(folder), budget_(memoryBudget) {}
  BodyStore(const BodyStore&) = delete;
  BodyStore& operator=(const BodyStore&) = delete;

  // Keeps the response's body as `tab`'s last, in place of the one before
  // (whose file goes with it); the id to read it by.
  std::string keep(const std::string& tab, const Response& response);
  // {body, encoding, partial} as the response carried them; kBodyGone when
  // the id is not (or no longer) kept.
  Result<json::Value> read(const std::string& id);
  bool has(const std::string& id);
  // The whole body into the file at `path`.
  Status copyTo(const std::string& id, const std::string& path);
  // Drops the bodies of every tab not named.
  void keepOnly(const std::set<std::string>& tabs);

  // What is held in memory, in bytes of the body as the page is given it.
  size_t held();

 private:
  struct Kept {
    std::string id;
    std::string body;  // empty once `file` holds it
    std::string encoding;
    bool partial = false;
    std::shared_ptr<CacheFile> file;
    uint64_t lastUse = 0;
  };
  // With mu_ held: the kept body of an id, else null.
  Kept* find(const std::string& id);
  // With mu_ held: bodies other than `spare`'s move to files until the rest fit.
  void fitBudget(const Kept* spare);

  CacheFolder* folder_;
  size_t budget_;
  std::mutex mu_;
  std::map<std::string, Kept> tabs_;
  size_t held_ = 0;
  uint64_t clock_ = 0;
};

}  // namespace zembra::send
