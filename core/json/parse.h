// Strict JSON reading: invalid UTF-8, trailing content, malformed numbers and
// excessive nesting are errors; nothing is altered on the way in.
#pragma once

#include <memory>
#include <string_view>

#include "base/result.h"
#include "json/value.h"

namespace zembra::json {

// Arrays and objects nested deeper than this are refused, so a hostile text
// can neither exhaust the stack here nor in the writer and destructor.
inline constexpr size_t kMaxDepth = 512;

Result<Value> parse(std::string_view text);

// Whether a text is one JSON object, by the same strict rules (UTF-8, the
// nesting limit, nothing after it), checked without building it: for texts
// this writer wrote before, which need no second reading. It keeps its
// buffers from one text to the next.
class ObjectCheck {
 public:
  ObjectCheck();
  ~ObjectCheck();
  ObjectCheck(const ObjectCheck&) = delete;
  ObjectCheck& operator=(const ObjectCheck&) = delete;

  bool operator()(std::string_view text);

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
};

}  // namespace zembra::json
