// What the 2D game host asks of the system around it: data text files by
// name and named int settings. The system script engine implements both.
#pragma once

#include <cstdint>
#include <string>

namespace torvex::game2d {

class IDataTextSource {
 public:
  virtual ~IDataTextSource() = default;
  /// The UTF-8 text of a data file named relative to the script folder.
  virtual bool ReadText(const std::string& name, std::string& text) = 0;
  /// ReadText of a file of at most `max_bytes`: a longer one is not read
  /// (false, `text` empty, `too_large` set). A source whose texts are held
  /// already may leave it to this, which measures the text it was handed.
  virtual bool ReadTextUpTo(const std::string& name, std::uint64_t max_bytes, std::string& text, bool& too_large) {
    too_large = false;
    if (!ReadText(name, text)) return false;
    if (text.size() <= max_bytes) return true;
    text.clear();
    too_large = true;
    return false;
  }
  /// Where a read of the name looks, as a log line may give it (the files
  /// tried, from the game's folder); empty when the source cannot tell.
  virtual std::string PlacesOf(const std::string& name) {
    (void)name;
    return {};
  }
};

class IGame2DConfigAccess {
 public:
  virtual ~IGame2DConfigAccess() = default;
  /// False (value untouched) when the setting exists nowhere.
  virtual bool GetInt(const std::string& name, std::int32_t& value) = 0;
  virtual void SetInt(const std::string& name, std::int32_t value) = 0;
};

}  // namespace torvex::game2d
