// The window transport of the bridge: the relay (bridge_relay.h) posts the
// page's {id, method, args} to the "zembra" script-message handler; each call
// runs on a worker thread of its own and its reply is returned on the GTK
// thread. The relay also keeps one {events: true} message waiting, answered
// with the events posted since (bridge/events.h) as soon as there are any.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge/dispatcher.h"
#include "shell/gtk/gobject_ptr.h"

namespace zembra::shell {

inline constexpr const char* kHandlerName = "zembra";

class ScriptBridge {
 public:
  explicit ScriptBridge(const bridge::Dispatcher& dispatcher);
  ~ScriptBridge();  // stops, if stop() was not called
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

  // GTK thread: registers the handler (with reply) in the bridge's own script
  // world on `manager`, and the relay that reaches it from our page.
  void attach(WebKitUserContentManager* manager);

  // Runs once, when the page's first message arrives (for start-up timing).
  void onFirstCall(std::function<void()> callback) { firstCall_ = std::move(callback); }

  // Cancels every running call and waits for the workers; calls arriving
  // afterwards fail at once.
  void stop();

 private:
  static gboolean received(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  void handle(JSCValue* value, WebKitScriptMessageReply* reply);
  void startWorker(std::function<void()> work);

  struct EventWait;
  bridge::Outbox outbox_;
  std::shared_ptr<EventWait> eventWait_;  // GTK thread only; the wake-ups hold it weakly
  bridge::Calls calls_;
  std::function<void()> firstCall_;
  GObjectPtr<WebKitUserContentManager> manager_;
  gulong handlerId_ = 0;

  std::mutex mu_;
  bool stopped_ = false;
  uint64_t nextWorker_ = 0;
  std::map<uint64_t, std::thread> workers_;
  std::vector<uint64_t> finished_;  // workers done, to be joined
};

}  // namespace zembra::shell
