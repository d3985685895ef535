/*
 * Answers the web view's requests on the scheme from files embedded in the executable.
 * registerAssetScheme hooks serve into the context; serve splits the URI, lets assetResponse
 * choose the status, headers and body, and turns that answer into a WebKit response. assetResponse
 * touches no WebKit object, so the choice can be exercised without a window.
 */
#include "shell/gtk/asset_scheme.h"

#include "app/assets.h"
#include "shell/gtk/gobject_ptr.h"

namespace zembra::shell {
namespace {

constexpr std::string_view kNotFound = "404 page not found\n";

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& policy = *static_cast<const std::string*>(data);
  // ENCODED_PATH leaves percent escapes in the path as they are, so assets::find gets %20 and not
  // a space.
  std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(
      g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_PATH, nullptr), g_uri_unref);
  // The host may be null even in a URI that parses, and a std::string must not be built from null.
  std::string host = uri && g_uri_get_host(uri.get()) ? g_uri_get_host(uri.get()) : "";
  std::string path = uri ? g_uri_get_path(uri.get()) : "";

  AssetResponse answer = assetResponse(host, path, policy);
  // The bytes are embedded in the executable, so the stream borrows them.
  auto stream =
      adopt(g_memory_input_stream_new_from_data(answer.body.data(), static_cast<gssize>(answer.body.size()), nullptr));
  auto response = adopt(webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(answer.body.size())));
  // The reason is a string_view, which need not end in NUL, so a temporary std::string supplies
  // the C string.
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(answer.status),
                                        std::string(answer.reason).c_str());
  auto type = answer.headers.find("Content-Type");
  if (type != answer.headers.end()) webkit_uri_scheme_response_set_content_type(response.get(), type->second.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answer.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

AssetResponse assetResponse(std::string_view host, std::string_view path, const std::string& policy) {
  AssetResponse answer;
  const assets::File* file = host == "app" ? assets::find(path) : nullptr;
  if (file) {
    answer.status = 200;
    answer.reason = "OK";
    answer.body = file->bytes;
    answer.headers["Content-Type"] = std::string(assets::mediaType(file->path, file->bytes));
  } else {
    answer.status = 404;
    answer.reason = "Not Found";
    answer.body = kNotFound;
    answer.headers["Content-Type"] = "text/plain; charset=utf-8";
  }
  // Added after both branches, so that a 404 carries the policy headers as well.
  policy::withPolicy(policy, answer.headers);
  return answer;
}

void registerAssetScheme(WebKitWebContext* context, const std::string& policy) {
  // No destroy notify is given because the context only borrows the string; serve reads it back as
  // const.
  webkit_web_context_register_uri_scheme(context, kScheme, serve, const_cast<std::string*>(&policy), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

}  // namespace zembra::shell
