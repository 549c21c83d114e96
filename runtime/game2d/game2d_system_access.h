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
};

class IGame2DConfigAccess {
 public:
  virtual ~IGame2DConfigAccess() = default;
  /// False (value untouched) when the setting exists nowhere.
  virtual bool GetInt(const std::string& name, std::int32_t& value) = 0;
  virtual void SetInt(const std::string& name, std::int32_t value) = 0;
};

}  // namespace torvex::game2d
