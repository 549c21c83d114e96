// HTTP GET over libcurl, loaded by the first request: the program's start
// does not load it and the two dozen TLS, Kerberos and directory libraries
// behind it, which only a request uses.
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

#include "platform/module.h"

namespace torvex {
namespace {

std::mutex g_ca_mutex;
std::string g_test_ca_file;

// decltype takes the types from curl's header without linking the library. easy_setopt is
// variadic, so numbers must be passed as long: 1L, not 1.
struct CurlApi final {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_slist_append) slist_append = nullptr;
  decltype(&curl_slist_free_all) slist_free_all = nullptr;
  decltype(&curl_url) url = nullptr;
  decltype(&curl_url_set) url_set = nullptr;
  decltype(&curl_url_get) url_get = nullptr;
  decltype(&curl_url_cleanup) url_cleanup = nullptr;
  decltype(&curl_free) free = nullptr;
};

/// The library's functions once loaded and initialised, or null when it
/// cannot be loaded (every request then fails as one without a session).
const CurlApi* Curl() {
  // Set up once; threads that arrive during the first load wait for it. A failed load, even for
  // one missing function, is remembered and not tried again.
  static CurlApi api;
  static const bool ready = [] {
    ModuleHandle library = LoadSystemLibrary("libcurl.so.4");
    if (library == nullptr) return false;
    CurlApi& a = api;
    const bool found = ResolveProc(library, "curl_global_init", &a.global_init) &&
                       ResolveProc(library, "curl_easy_init", &a.easy_init) &&
                       ResolveProc(library, "curl_easy_setopt", &a.easy_setopt) &&
                       ResolveProc(library, "curl_easy_getinfo", &a.easy_getinfo) &&
                       ResolveProc(library, "curl_easy_perform", &a.easy_perform) &&
                       ResolveProc(library, "curl_easy_cleanup", &a.easy_cleanup) &&
                       ResolveProc(library, "curl_slist_append", &a.slist_append) &&
                       ResolveProc(library, "curl_slist_free_all", &a.slist_free_all) &&
                       ResolveProc(library, "curl_url", &a.url) && ResolveProc(library, "curl_url_set", &a.url_set) &&
                       ResolveProc(library, "curl_url_get", &a.url_get) &&
                       ResolveProc(library, "curl_url_cleanup", &a.url_cleanup) &&
                       ResolveProc(library, "curl_free", &a.free);
    return found && a.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  }();
  return ready ? &api : nullptr;
}

// State HttpGet shares with its callbacks through their user pointer. It borrows what it points to
// and stays on HttpGet's stack until the handle is cleaned up.
struct Transfer final {
  const CurlApi* api = nullptr;
  CURL* curl = nullptr;
  const HttpSink* sink = nullptr;
  const std::atomic<bool>* cancel = nullptr;
  std::uint64_t limit = 0;
  std::uint64_t received = 0;
  HttpGetStatus stop = HttpGetStatus::kOk;  ///< why a callback stopped the transfer
};

bool Cancelled(const Transfer& t) { return t.cancel != nullptr && t.cancel->load(); }

// libcurl passes the body here block by block; a return other than the byte count ends the
// transfer. `stop` is set first, so that HttpGet can tell the reasons apart.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  long status = 0;
  t->api->easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
  // Keeps an error page from the sink. A 404 with a body ends at its first block; one without a
  // body is sorted out after easy_perform.
  if (status != 200) {
    t->stop = HttpGetStatus::kHttpStatus;
    return CURL_WRITEFUNC_ERROR;
  }
  if (Cancelled(*t)) {
    t->stop = HttpGetStatus::kCancelled;
    return CURL_WRITEFUNC_ERROR;
  }
  // Counted before the sink sees the block: with a limit of 100 and 60 bytes received, a block of
  // 50 makes 110 and is refused whole, while exactly 100 passes. A limit of 0 refuses any
  // non-empty body.
  t->received += bytes;
  if (t->received > t->limit) {
    t->stop = HttpGetStatus::kTooLarge;
    return CURL_WRITEFUNC_ERROR;
  }
  if (*t->sink && !(*t->sink)(reinterpret_cast<const std::uint8_t*>(data), bytes)) {
    t->stop = HttpGetStatus::kSinkRefused;
    return CURL_WRITEFUNC_ERROR;
  }
  return bytes;
}

// libcurl calls this even while no data flows, so a cancel also ends a connection attempt or a
// stalled answer. A non-zero return aborts the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (!Cancelled(*t)) return 0;
  t->stop = HttpGetStatus::kCancelled;
  return 1;
}

bool IsCertificateError(CURLcode code) {
  return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE ||
         code == CURLE_SSL_ISSUER_ERROR || code == CURLE_SSL_INVALIDCERTSTATUS || code == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

}  // namespace

// Uses libcurl's own parser, so a failed library load answers false too. Scheme and host must be
// present; `parts` is written only on success.
bool SplitUrl(std::string_view url, UrlParts* parts) {
  const CurlApi* api = Curl();
  if (api == nullptr) return false;
  CURLU* handle = api->url();
  if (handle == nullptr) return false;
  const std::string text(url);
  bool ok = api->url_set(handle, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
  auto take = [&](CURLUPart part, std::string* out) {
    // url_get allocates the string, so it is copied and then released with the library's own free.
    char* value = nullptr;
    if (api->url_get(handle, part, &value, 0) != CURLUE_OK || value == nullptr) return false;
    *out = value;
    api->free(value);
    return true;
  };
  UrlParts result;
  ok = ok && take(CURLUPART_SCHEME, &result.scheme) && take(CURLUPART_HOST, &result.host);
  if (ok) {
    // A missing path is no failure. The query is not part of it: "/a?b=1" gives "/a".
    if (!take(CURLUPART_PATH, &result.path) || result.path.empty()) result.path = "/";
    std::transform(result.scheme.begin(), result.scheme.end(), result.scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    *parts = std::move(result);
  }
  api->url_cleanup(handle);
  return ok;
}

void SetHttpTestCaFile(std::string_view path) {
  std::lock_guard<std::mutex> lock(g_ca_mutex);
  g_test_ca_file = path;
}

// Each call has its own easy handle, so concurrent calls share just the function table and the
// test CA path. An early return leaves the status at kNoSession.
HttpGetResult HttpGet(const HttpGetRequest& request, const HttpSink& sink, const std::atomic<bool>* cancel) {
  HttpGetResult result;
  const CurlApi* api = Curl();
  CURL* curl = api != nullptr ? api->easy_init() : nullptr;
  if (curl == nullptr) return result;
  Transfer transfer;
  transfer.api = api;
  transfer.curl = curl;
  transfer.sink = &sink;
  transfer.cancel = cancel;
  transfer.limit = request.max_body_bytes;
  std::string ca_file;
  {
    // Copied so that the lock is not held during the transfer.
    std::lock_guard<std::mutex> lock(g_ca_mutex);
    ca_file = g_test_ca_file;
  }
  char error_text[CURL_ERROR_SIZE] = {};
  api->easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, request.allow_http ? "https,http" : "https");
  // Applies to redirect targets: a permitted plain http request may move to https, but no redirect
  // leads to http.
  api->easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  api->easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  api->easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  api->easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  api->easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  // 2 demands that the certificate names the host; VERIFYPEER alone would accept a valid one
  // issued for another host.
  api->easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!ca_file.empty()) api->easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
  api->easy_setopt(curl, CURLOPT_USERAGENT, request.user_agent.c_str());
  api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, HttpGetRequest::kConnectTimeoutMs);
  // Less than 1 byte a second for 30000 / 1000 = 30 seconds ends the transfer; a slow one that
  // keeps moving goes on. The max avoids 0, which would switch the check off.
  api->easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  api->easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, HttpGetRequest::kReceiveTimeoutMs / 1000));
  if (request.total_timeout_ms > 0) api->easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.total_timeout_ms);
  api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api->easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  api->easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  api->easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // Progress calls are off by default; without this OnProgress would never run.
  api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  api->easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // No cached answers from a proxy.
  curl_slist* headers = api->slist_append(nullptr, "Cache-Control: no-cache");
  headers = api->slist_append(headers, "Pragma: no-cache");
  // libcurl keeps this pointer, not a copy, so the list is freed after the transfer.
  api->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  const CURLcode code = api->easy_perform(curl);
  api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.http_status);
  result.library_code = static_cast<int>(code);
  // A callback's reason wins, because the library code then says merely that a callback stopped
  // the transfer.
  if (transfer.stop != HttpGetStatus::kOk) {
    result.status = transfer.stop;
  } else if (code == CURLE_OK) {
    result.status = result.http_status == 200 ? HttpGetStatus::kOk : HttpGetStatus::kHttpStatus;
  } else if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL) {
    result.status = code == CURLE_URL_MALFORMAT ? HttpGetStatus::kBadUrl : HttpGetStatus::kTransport;
  } else if (IsCertificateError(code)) {
    result.status = HttpGetStatus::kCertificate;
  } else if (result.http_status != 0 &&
             (code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR || code == CURLE_OPERATION_TIMEDOUT)) {
    // A time-out before any answer, with status 0, falls through to kTransport.
    result.status = HttpGetStatus::kReadFailed;
  } else {
    result.status = HttpGetStatus::kTransport;
  }
  api->slist_free_all(headers);
  api->easy_cleanup(curl);
  return result;
}

}  // namespace torvex
