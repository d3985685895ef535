// The methods the page may call, one line each: the name it calls and the
// member that runs. The member's parameters say what the arguments must be
// (bridge/binding.h); the page's types for them are web/src/native/methods.ts.
#include "app/app.h"
#include "bridge/binding.h"

namespace zembra {

void bindApp(App& app, bridge::Dispatcher& dispatcher) {
  bridge::Binding bind(dispatcher, app);
  bind("Send", &App::Send);
  bind("Load", &App::Load);
  bind("LoadHistory", &App::LoadHistory);
  bind("Save", &App::Save);
  bind("SaveFile", &App::SaveFile);
  bind("ReadBody", &App::ReadBody);
  bind("SaveBody", &App::SaveBody);
  bind("KeepBodies", &App::KeepBodies);
  bind("ChooseFile", &App::ChooseFile);
  bind("FileInfo", &App::FileInfo);
  bind("Account", &App::Account);
  bind("CheckAccount", &App::CheckAccount);
  bind("SignIn", &App::SignIn);
  bind("StartEmailCode", &App::StartEmailCode);
  bind("VerifyEmailCode", &App::VerifyEmailCode);
  bind("SignOut", &App::SignOut);
  bind("WebApp", &App::WebApp);
  bind("OpenSignUp", &App::OpenSignUp);
  bind("OpenForgotPassword", &App::OpenForgotPassword);
  bind("RunScript", &App::RunScript);
  bind("PrepareScripts", &App::PrepareScripts);
  bind("OAuth2Token", &App::OAuth2Token);
  bind("OAuth2Authorize", &App::OAuth2Authorize);
  bind("OAuth2DeviceStart", &App::OAuth2DeviceStart);
  bind("OAuth2DevicePoll", &App::OAuth2DevicePoll);
  bind("SocketOpen", &App::SocketOpen);
  bind("SocketSend", &App::SocketSend);
  bind("SocketClose", &App::SocketClose);
  bind("Cookies", &App::Cookies);
  bind("SetCookie", &App::SetCookie);
  bind("DeleteCookies", &App::DeleteCookies);
}

}  // namespace zembra
