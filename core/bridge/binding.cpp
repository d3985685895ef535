/*
 * Compares a call's whole argument list with the kinds its method declares, and stops at the first
 * mismatch.
 */
#include "bridge/binding.h"

namespace zembra::bridge {
namespace {

bool hasKind(const json::Value& argument, ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::String:
      return argument.isString();
    case ArgumentKind::Bool:
      return argument.isBool();
    case ArgumentKind::Object:
      return argument.isObject();
  }
  // Reached only by a value outside the enumerators, which then matches no argument.
  return false;
}

std::string_view kindName(ArgumentKind kind) {
  switch (kind) {
    case ArgumentKind::String:
      return "a string";
    case ArgumentKind::Bool:
      return "a boolean";
    case ArgumentKind::Object:
      return "an object";
  }
  return "";
}

}  // namespace

Status checkArguments(std::string_view method, const json::Array& args, std::span<const ArgumentKind> kinds) {
  size_t count = kinds.size();
  if (args.size() != count)
    return plainError(std::string(method) + " takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s") +
                      ", got " + std::to_string(args.size()));
  // The counts are equal here, so one index fits both lists. With kinds String, Bool and arguments
  // "a", "b" it stops at i = 1 and reports that argument 2 must be a boolean.
  for (size_t i = 0; i < count; ++i)
    if (!hasKind(args[i], kinds[i]))
      return plainError(std::string(method) + ": argument " + std::to_string(i + 1) + " must be " +
                        std::string(kindName(kinds[i])));
  return {};
}

}  // namespace zembra::bridge
