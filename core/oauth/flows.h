// The ways of getting an OAuth 2.0 token: one request for the grants that
// need no browser (client credentials, password, refresh), the authorization
// code with PKCE through the browser and a loopback redirect (RFC 7636,
// 8252), and the device code (RFC 8628). Each token request goes through the
// request engine.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "base/cancel.h"
#include "base/result.h"
#include "oauth/records.h"
#include "send/client.h"

namespace zembra::oauth {

using OpenBrowser = std::function<Status(const std::string& url)>;

// How long the authorization code flow waits for the user in the browser.
inline constexpr std::chrono::minutes kBrowserWait{5};

// Client credentials, password or refresh token: one request to the token endpoint.
Result<Token> requestToken(CancelToken& context, send::Client& client, const Settings& settings);

// Opens the authorization endpoint in the browser, takes the code on the
// loopback listener (closed again before this returns) and exchanges it.
Result<Token> authorize(CancelToken& context, send::Client& client, const Settings& settings,
                        const OpenBrowser& openBrowser, std::chrono::steady_clock::duration wait = kBrowserWait);

// Asks for a device and user code and opens the verification page; the
// answer is for pollDevice, and its user code for the user.
Result<DeviceAuthorization> startDevice(CancelToken& context, send::Client& client, const Settings& settings,
                                        const OpenBrowser& openBrowser);

// Polls the token endpoint at the server's interval until the user has
// approved or denied, or the device code expires.
Result<Token> pollDevice(CancelToken& context, send::Client& client, const Settings& settings,
                         const DeviceAuthorization& device);

}  // namespace zembra::oauth
