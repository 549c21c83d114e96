// The size caps of the data files the 2D modes read whole (tables, maps),
// the capped read through the data text source that refuses a longer file
// unread with one line naming it, and the line of a count's cap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

namespace game2d {
class IDataTextSource;
}

/// The longest tile map file read, in bytes: the largest map the format
/// holds (1024 x 1024 cells in 8 layers and the collision layer, 2048
/// objects) is some 30 MiB of text. A longer one is refused unread.
inline constexpr std::uint64_t kMaxMapFileBytes = 32u << 20;

/// The longest of the other data texts read whole through the data text
/// source (sprite sheet definitions, weather settings, a genre plug-in's
/// texts), in bytes: the bound of a scenario file.
inline constexpr std::uint64_t kMaxDataTextBytes = 16u << 20;

/// The refusal of a data file past its cap: `kind` + "が大きすぎるので読みません
/// （N バイトまで）: " + the path.
std::string DataFileTooLargeText(std::string_view kind, std::uint64_t max_bytes, const std::string& path);

/// The line of a reader that leaves out what a data file holds past a
/// count's cap, once for the file at the first one: `what` + "は N " +
/// `unit` + "までです（後の" + `what` + "は読みません）".
std::string DataCountCapText(std::string_view what, std::uint64_t cap, std::string_view unit = {});

/// Reads the data file `path` through the source when it holds at most
/// `max_bytes`: false with `text` empty, and `error` the refusal
/// (DataFileTooLargeText of `kind`) of a longer file, left empty when the
/// file cannot be read.
bool ReadCappedDataText(game2d::IDataTextSource& source, const std::string& path, std::uint64_t max_bytes,
                        std::string_view kind, std::string* text, std::string* error);

}  // namespace torvex
