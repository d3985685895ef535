/*
 * Keeps a mutex-guarded map from id to shared Session. Callers get a shared pointer, so remove()
 * only frees the id: a session someone still holds lives on until the last holder lets go.
 */
#include "socket/sessions.h"

namespace zembra::socket {

Result<std::shared_ptr<Session>> Sessions::add(const std::string& id) {
  if (id.empty()) return plainError("A connection needs an id.");
  std::lock_guard lock(mu_);
  auto [at, added] = sessions_.try_emplace(id, std::make_shared<Session>());
  // try_emplace leaves the existing session untouched when the id is taken.
  if (!added) return plainError("A connection with this id is already open.");
  return at->second;
}

void Sessions::remove(const std::string& id) {
  std::lock_guard lock(mu_);
  sessions_.erase(id);
}

Result<std::shared_ptr<Session>> Sessions::find(const std::string& id) {
  std::lock_guard lock(mu_);
  auto at = sessions_.find(id);
  if (at == sessions_.end()) return plainError("The connection is not open.");
  return at->second;
}

}  // namespace zembra::socket
