// The thirteen bound methods: each checks its positional arguments and turns
// its result into JSON.
#include "app/app.h"
#include "bridge/arguments.h"

namespace zembra {
namespace {

using json::Array;
using json::Value;

Result<Value> toValue(Status status) {
  if (!status) return std::move(status).error();
  return Value(nullptr);
}

Result<Value> toValue(Result<std::optional<Value>> result) {
  if (!result) return std::move(result).error();
  return result->has_value() ? std::move(**result) : Value(nullptr);
}

}  // namespace

void bindApp(App& app, bridge::Dispatcher& dispatcher) {
  dispatcher.add("Send", [&app](CancelToken& context, const Array& args) -> Result<Value> {
    TRY(bridge::expectCount("Send", args, 1));
    auto request = bridge::objectArgument("Send", args, 0);
    if (!request) return std::move(request).error();
    return toValue(app.Send(context, **request));
  });
  dispatcher.add("Load", [&app](CancelToken&, const Array& args) -> Result<Value> {
    TRY(bridge::expectCount("Load", args, 1));
    auto dropLocked = bridge::boolArgument("Load", args, 0);
    if (!dropLocked) return std::move(dropLocked).error();
    return app.Load(*dropLocked);
  });
  dispatcher.add("Save", [&app](CancelToken&, const Array& args) -> Result<Value> {
    TRY(bridge::expectCount("Save", args, 1));
    auto workspace = bridge::objectArgument("Save", args, 0);
    if (!workspace) return std::move(workspace).error();
    return toValue(app.Save(**workspace));
  });
  dispatcher.add("SaveFile", [&app](CancelToken&, const Array& args) -> Result<Value> {
    TRY(bridge::expectCount("SaveFile", args, 2));
    auto name = bridge::stringArgument("SaveFile", args, 0);
    if (!name) return std::move(name).error();
    auto content = bridge::stringArgument("SaveFile", args, 1);
    if (!content) return std::move(content).error();
    auto saved = app.SaveFile(*name, *content);
    if (!saved) return std::move(saved).error();
    return Value(*saved);
  });
  dispatcher.add("Account", [&app](CancelToken&, const Array& args) -> Result<Value> {
    TRY(bridge::expectCount("Account", args, 0));
    return app.Account();
  });
  dispatcher.add("CheckAccount", [&app](CancelToken& context, const Array& args) -> Result<Value> {
    TRY(bridge::expectCount("CheckAccount", args, 0));
    return app.CheckAccount(context);
  });
  dispatcher.add("SignIn", [&app](CancelToken& context, const Array& args) -> Result<Value> {
    TRY(bridge::expectCount("SignIn", args, 2));
    auto email = bridge::stringArgument("SignIn", args, 0);
    if (!email) return std::move(email).error();
    auto password = bridge::stringArgument("SignIn", args, 1);
    if (!password) return std::move(password).error();
    return app.SignIn(context, *email, *password);
  });
  dispatcher.add("StartEmailCode", [&app](CancelToken& context, const Array& args) -> Result<Value> {
    TRY(bridge::expectCount("StartEmailCode", args, 2));
    auto email = bridge::stringArgument("StartEmailCode", args, 0);
    if (!email) return std::move(email).error();
    auto token = bridge::stringArgument("StartEmailCode", args, 1);
    if (!token) return std::move(token).error();
    return app.StartEmailCode(context, *email, *token);
  });
  dispatcher.add("VerifyEmailCode", [&app](CancelToken& context, const Array& args) -> Result<Value> {
    TRY(bridge::expectCount("VerifyEmailCode", args, 3));
    auto challenge = bridge::stringArgument("VerifyEmailCode", args, 0);
    if (!challenge) return std::move(challenge).error();
    auto code = bridge::stringArgument("VerifyEmailCode", args, 1);
    if (!code) return std::move(code).error();
    auto password = bridge::stringArgument("VerifyEmailCode", args, 2);
    if (!password) return std::move(password).error();
    return app.VerifyEmailCode(context, *challenge, *code, *password);
  });
  dispatcher.add("SignOut", [&app](CancelToken& context, const Array& args) -> Result<Value> {
    TRY(bridge::expectCount("SignOut", args, 0));
    return toValue(app.SignOut(context));
  });
  dispatcher.add("WebApp", [&app](CancelToken&, const Array& args) -> Result<Value> {
    TRY(bridge::expectCount("WebApp", args, 0));
    return Value(app.WebApp());
  });
  dispatcher.add("OpenSignUp", [&app](CancelToken&, const Array& args) -> Result<Value> {
    TRY(bridge::expectCount("OpenSignUp", args, 0));
    return toValue(app.OpenSignUp());
  });
  dispatcher.add("OpenForgotPassword", [&app](CancelToken&, const Array& args) -> Result<Value> {
    TRY(bridge::expectCount("OpenForgotPassword", args, 0));
    return toValue(app.OpenForgotPassword());
  });
}

}  // namespace zembra
