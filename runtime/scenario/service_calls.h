// The road from a scenario command to the service that does its work. Every
// service call of the command families goes through `CallService`, so a test
// can see each call as one line of text ("ShowBgLayer(1, room, 0, 0)") and
// answer it in place of the service.
#pragma once

#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace torvex {

/// Sees each call text; an answer replaces the call ("1"/"true" or a number
/// for a value, anything for a call without one, a record type reads its
/// own `FromServiceAnswer`), no answer lets it run.
using ServiceCallHook = std::function<std::optional<std::string>(const std::string& call)>;
/// Empty restores the plain calls.
void SetServiceCallHookForTesting(ServiceCallHook hook);
/// The hook's answer; none without a hook.
std::optional<std::string> ReportServiceCall(const std::string& call);
bool HasServiceCallHook();

namespace service_call_detail {

inline void AppendArg(std::string* out, const std::string& v) { out->append(v); }
inline void AppendArg(std::string* out, std::string_view v) { out->append(v); }
inline void AppendArg(std::string* out, const char* v) { out->append(v); }
inline void AppendArg(std::string* out, bool v) { out->append(v ? "true" : "false"); }
template <typename T>
  requires std::is_arithmetic_v<T>
void AppendArg(std::string* out, T v);
template <typename T>
void AppendArg(std::string* out, const std::vector<T>& v) {
  out->append("[");
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i > 0) out->append(" ");
    AppendArg(out, v[i]);
  }
  out->append("]");
}
template <typename T>
  requires std::is_arithmetic_v<T>
void AppendArg(std::string* out, T v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out->append(buf, r.ptr);
}

template <typename R>
R FromAnswer(const std::string& answer) {
  if constexpr (std::is_same_v<R, bool>) {
    return answer == "1" || answer == "true";
  } else if constexpr (std::is_same_v<R, std::string>) {
    return answer;
  } else if constexpr (requires { R::FromServiceAnswer(answer); }) {
    return R::FromServiceAnswer(answer);
  } else {
    static_assert(std::is_arithmetic_v<R>, "a service answer is a switch, a number or a text");
    R value{};
    std::from_chars(answer.data(), answer.data() + answer.size(), value);
    return value;
  }
}

}  // namespace service_call_detail

template <typename... A>
std::string FormatServiceCall(std::string_view name, const A&... args) {
  std::string text(name);
  text += '(';
  bool first = true;
  ((text += first ? "" : ", ", first = false, service_call_detail::AppendArg(&text, args)), ...);
  text += ')';
  return text;
}

/// Calls `fn` with `args`, unless a test hook answers the call.
template <typename R, typename... P, typename... A>
R CallService(std::string_view name, R (*fn)(P...), A&&... args) {
  if (HasServiceCallHook()) {
    if (std::optional<std::string> answer = ReportServiceCall(FormatServiceCall(name, args...))) {
      if constexpr (std::is_void_v<R>) {
        return;
      } else {
        return service_call_detail::FromAnswer<R>(*answer);
      }
    }
  }
  return fn(std::forward<A>(args)...);
}

}  // namespace torvex

/// `SERVICE(ShowBgLayer, id, image, x, y)`: the call, by its written name.
#define SERVICE(fn, ...) ::torvex::CallService(#fn, &fn __VA_OPT__(, ) __VA_ARGS__)
