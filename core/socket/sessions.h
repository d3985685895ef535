// The open connections by the id the page gave them, so that a send or a
// close reaches the connection whose call is running.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "base/result.h"
#include "socket/session.h"

namespace zembra::socket {

class Sessions {
 public:
  // Fails when the id is taken.
  Result<std::shared_ptr<Session>> add(const std::string& id);
  void remove(const std::string& id);
  Result<std::shared_ptr<Session>> find(const std::string& id);

 private:
  std::mutex mu_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
};

}  // namespace zembra::socket
