/*
 * Reads back what a script run left behind, from two sources. One is the engine's outcome, whose
 * console entries become plain text lines, and the other is Linux's /proc, which shows the helper
 * processes this test started and their status fields. The /proc readers return a snapshot, and a
 * process that has gone simply yields nothing.
 */
#include "script_fixture.h"

#include "json/write.h"

namespace zembra::testing {

std::string loggedText(const json::Value& described) {
  const json::Value* type = described.find("type");
  const json::Value* value = described.find("value");
  if (type && type->isString() && type->asString() == "string" && value && value->isString()) return value->asString();
  return json::write(described);
}

std::vector<std::string> logLines(const script::Outcome& outcome) {
  std::vector<std::string> lines;
  for (const auto& entry : outcome.console) {
    const auto* log = std::get_if<script::LogEntry>(&entry);
    if (!log) continue;
    std::string line;
    // The separator depends on the line so far, so leading empty texts add no space.
    for (const json::Value& value : log->values) line += (line.empty() ? "" : " ") + loggedText(value);
    lines.push_back(line);
  }
  return lines;
}

std::vector<pid_t> helperProcesses() {
  std::vector<pid_t> found;
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = ::readdir(proc)) {
    pid_t pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The last ')' ends the name, since a process name may itself contain parentheses. In "7
    // (zembra-script) S 42", close + 2 is the state S and close + 4 starts the parent 42.
    size_t close = text.rfind(')');
    if (close == std::string::npos || text.find("(zembra-script)") == std::string::npos) continue;
    // After ") ": the state, then the parent's id.
    pid_t parent = std::atoi(text.c_str() + close + 4);
    if (parent == ::getpid() && text[close + 2] != 'Z') found.push_back(pid);
  }
  ::closedir(proc);
  return found;
}

std::string processStatus(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) {
      std::string value = line.substr(field.size() + 1);
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
  }
  return "";
}

}  // namespace zembra::testing
