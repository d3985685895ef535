/*
 * Checks a call's argument list one position at a time, handing out the typed value or a plain
 * error. Each reader tests the index before the type, so a list that is too short gives the same
 * error as a wrong type.
 */
#include "bridge/arguments.h"

namespace zembra::bridge {
namespace {

// Positions count from 0 in code and from 1 in the text: index 0 reads "argument 1".
Error wrongType(std::string_view method, size_t index, std::string_view expected) {
  return plainError(std::string(method) + ": argument " + std::to_string(index + 1) + " must be " +
                    std::string(expected));
}

}  // namespace

Status expectCount(std::string_view method, const json::Array& args, size_t count) {
  if (args.size() == count) return {};
  return plainError(std::string(method) + " takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s") +
                    ", got " + std::to_string(args.size()));
}

Result<std::string> stringArgument(std::string_view method, const json::Array& args, size_t index) {
  if (index >= args.size() || !args[index].isString()) return wrongType(method, index, "a string");
  return args[index].asString();
}

Result<bool> boolArgument(std::string_view method, const json::Array& args, size_t index) {
  if (index >= args.size() || !args[index].isBool()) return wrongType(method, index, "a boolean");
  return args[index].asBool();
}

// The pointer leads into `args`, so it holds only while that array lives unchanged.
Result<const json::Value*> objectArgument(std::string_view method, const json::Array& args, size_t index) {
  if (index >= args.size() || !args[index].isObject()) return wrongType(method, index, "an object");
  return &args[index];
}

}  // namespace zembra::bridge
