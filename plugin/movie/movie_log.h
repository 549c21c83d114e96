// The library log: every line goes to the debug output and, while the
// switch TXMOVIE_LOG is on (set, first character not "0", decided once per
// process), to "txmovie.log" beside the executable. Any thread may call it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace txmovie {

/// Writes one line that carries its own line end.
void MovieLog(std::string_view line);
/// printf-style into a buffer of `capacity` characters (longer text is cut).
void MovieLogf(std::size_t capacity, const char* format, ...) __attribute__((format(printf, 2, 3)));
/// The failure line of a platform step: "[Quenmovie][step] FAILED hr=0x........".
void LogFailure(const char* step, std::uint32_t hr);

/// Test seam: forgets the decided switch and closes the file, so the next
/// line decides again.
void ResetMovieLogForTest();

// HRESULT values the exports and log lines use.
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kFalse = 1;
inline constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);
inline constexpr std::int32_t kInvalidArg = static_cast<std::int32_t>(0x80070057u);
inline constexpr std::int32_t kPointer = static_cast<std::int32_t>(0x80004003u);
inline constexpr std::int32_t kAborted = static_cast<std::int32_t>(0x80004004u);
inline constexpr std::uint32_t kTimeout = 0x800705B4u;

}  // namespace txmovie
