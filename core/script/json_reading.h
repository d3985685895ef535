// Checked reading of the JSON records the script engine exchanges: each
// member is looked for with its kind, and a mismatch is an error naming it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/value.h"
#include "script/records.h"

namespace zembra::script::reading {

// An error of the record `what` ("the script outcome", "the script job").
class Reader {
 public:
  constexpr explicit Reader(std::string_view what) : what_(what) {}

  Error malformed(std::string_view problem) const;
  Result<const json::Value*> member(const json::Value& object, std::string_view key, json::Value::Kind kind,
                                    bool required = true) const;
  Result<std::string> text(const json::Value& object, std::string_view key) const;
  Result<int64_t> integer(const json::Value& object, std::string_view key) const;
  Result<const json::Array*> array(const json::Value& object, std::string_view key) const;
  Result<std::vector<Row>> rows(const json::Array& list) const;
  Result<ScriptRequest> request(const json::Value& value) const;
  Result<std::vector<send::Header>> headers(const json::Value& object) const;

 private:
  std::string_view what_;  // a literal
};

}  // namespace zembra::script::reading
