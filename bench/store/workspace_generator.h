// A deterministic workspace of the size a heavy user reaches: 2,000 requests,
// 500 history entries, 50 tabs and 20 environments, about 10 MB of JSON, a
// quarter of the requests and some variables holding secrets.
#pragma once

#include <string>

#include "store/workspace.h"

namespace zembra::bench {

// Appends words picked by seed % 7, then cuts the text to exactly `bytes`, so equal arguments give
// equal text. filler(10, 0) adds "alpha, ", steps the seed to 12345, adds "epsilon, " and is cut
// to "alpha, eps". The words hold no quotes or backslashes, which lets callers splice the result
// into JSON unescaped.
inline std::string filler(size_t bytes, size_t seed) {
  static constexpr std::string_view kWords[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "theta"};
  std::string text;
  while (text.size() < bytes) {
    text += kWords[seed % 7];
    text += seed % 5 == 0 ? ", " : " ";
    seed = seed * 1103515245 + 12345;
  }
  text.resize(bytes);
  return text;
}

// The seed is part of each row id, so the ids of two lists stay apart only when their seeds
// differ. A count of 0 gives "[]".
inline std::string rows(size_t count, size_t seed) {
  std::string out = "[";
  for (size_t i = 0; i < count; ++i) {
    if (i) out += ',';
    out += R"({"enabled":true,"id":"row)" + std::to_string(seed) + "_" + std::to_string(i) + R"(","key":"X-Header-)" +
           std::to_string(i) + R"(","value":")" + filler(40, seed + i) + R"("})";
  }
  return out + "]";
}

// n % 4 picks the kind: 4 gets a literal token, 5 refers to the `token` variable that each
// collection defines as a secret, 6 and 7 get none.
inline std::string auth(size_t n) {
  if (n % 4 == 0) return R"({"token":"secret-token-)" + std::to_string(n) + R"(-abcdef0123456789","type":"bearer"})";
  if (n % 4 == 1) return R"({"token":"{{token}}","type":"bearer"})";
  return R"({"type":"none"})";
}

// The content is JSON held inside a JSON string, hence the backslashes kept by the raw literals.
// At 3,500 bytes of filler, the 2,550 bodies of requests, history and tabs come to about 8.9 MB,
// the bulk of the workspace.
inline std::string body(size_t n) {
  return R"({"content":"{\"payload\":\")" + filler(3500, n) + R"(\",\"count\":)" + std::to_string(n) +
         R"(}","mode":"json"})";
}

// Appends JSON text to six lists addressed by position. Ids are built from loop counters, so a
// reference resolves only while the loop for its target still produces that id.
inline store::Workspace generatedWorkspace() {
  store::Workspace workspace;
  auto& collections = workspace.lists[0];
  auto& folders = workspace.lists[1];
  auto& requests = workspace.lists[2];
  auto& environments = workspace.lists[3];
  auto& history = workspace.lists[4];
  auto& tabs = workspace.lists[5];
  for (size_t c = 0; c < 10; ++c) {
    collections.push_back(R"({"id":"col)" + std::to_string(c) + R"(","name":"Collection )" + std::to_string(c) +
                          R"(","sortKey":"a)" + std::to_string(c) +
                          R"(","variables":[{"key":"base","value":"https://api.example.test"},)"
                          R"({"key":"token","secret":true,"value":"collection-secret-)" +
                          std::to_string(c) + R"("}]})");
    for (size_t f = 0; f < 5; ++f)
      folders.push_back(R"({"collectionId":"col)" + std::to_string(c) + R"(","id":"fld)" + std::to_string(c) + "_" +
                        std::to_string(f) + R"(","name":"Folder )" + std::to_string(f) + R"("})");
  }
  // Request 1234 goes to col4 and fld4_4, both made above. As 5 divides 10, the 200 requests of a
  // collection share one folder. Seeding the parameters with n + 7 keeps their ids apart from the
  // headers': request 3 has row3_0 to row3_3 and row10_0 to row10_1.
  for (size_t n = 0; n < 2000; ++n)
    requests.push_back(R"({"auth":)" + auth(n) + R"(,"body":)" + body(n) + R"(,"collectionId":"col)" +
                       std::to_string(n % 10) + R"(","folderId":"fld)" + std::to_string(n % 10) + "_" +
                       std::to_string(n % 5) + R"(","formatVersion":1,"headers":)" + rows(4, n) + R"(,"id":"req)" +
                       std::to_string(n) + R"(","method":"POST","name":"Request )" + std::to_string(n) +
                       R"(","params":)" + rows(2, n + 7) + R"(,"sortKey":"m)" + std::to_string(n) +
                       R"(","url":"{{base}}/v1/items/)" + std::to_string(n) + R"("})");
  for (size_t e = 0; e < 20; ++e) {
    std::string variables = "[";
    for (size_t v = 0; v < 30; ++v) {
      if (v) variables += ',';
      // Variables 0, 6, 12, 18 and 24 are secret, five per environment and 100 in all.
      bool secret = v % 6 == 0;
      variables += R"({"key":"var)" + std::to_string(v) + R"(",)" + (secret ? R"("secret":true,)" : "") +
                   R"("value":")" +
                   (secret ? "env-secret-" + std::to_string(e) + "-" + std::to_string(v) : filler(30, v)) + R"("})";
    }
    environments.push_back(R"({"id":"env)" + std::to_string(e) + R"(","name":"Environment )" + std::to_string(e) +
                           R"(","variables":)" + variables + "]}");
  }
  // Entry h repeats the body and headers of request h, but with no auth and with the base address
  // already filled in.
  for (size_t h = 0; h < 500; ++h)
    history.push_back(R"({"at":"2026-01-01T00:00:00.000Z","id":"his_)" + std::to_string(h) + R"(","requestId":"req)" +
                      std::to_string(h) + R"(","sizeBytes":1234,"snapshot":{"auth":{"type":"none"},"body":)" + body(h) +
                      R"(,"headers":)" + rows(4, h) + R"(,"method":"POST","url":"https://api.example.test/v1/items/)" +
                      std::to_string(h) + R"("},"status":200,"timeMs":12.345})");
  for (size_t t = 0; t < 50; ++t)
    tabs.push_back(R"({"dirty":false,"draft":{"auth":)" + auth(t) + R"(,"body":)" + body(t) + R"(,"headers":)" +
                   rows(4, t) + R"(,"method":"POST","name":"Tab )" + std::to_string(t) +
                   R"(","url":"https://api.example.test"},"id":"tab)" + std::to_string(t) + R"(","requestId":"req)" +
                   std::to_string(t) + R"("})");
  workspace.meta = R"({"activeTabId":"tab0","selectedEnvironmentId":"env0","seeded":true})";
  return workspace;
}

// Adds up the JSON texts alone, without separators or container overhead.
inline size_t workspaceBytes(const store::Workspace& workspace) {
  size_t bytes = workspace.meta.size();
  for (const auto& list : workspace.lists)
    for (const auto& document : list) bytes += document.size();
  return bytes;
}

}  // namespace zembra::bench
