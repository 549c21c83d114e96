// The sim data file: an INI-like text of section headings ("[stat power]")
// and "key = value" lines, read into a checked SimData.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "runtime/genres/sim/sim_data.h"

namespace torvex {

/// The error text and the line being read; failures carry the line number.
struct SimLineContext {
  std::string* error = nullptr;
  int line = 0;

  bool Fail(std::string_view message) const;
};

/// Reads the value of the current key line into typed fields.
struct SimValueReader {
  std::string key;
  std::string value;
  const SimLineContext* context = nullptr;

  bool ReadInt(std::int32_t& field) const;
  bool ReadRange(SimRange& field) const;
};

/// Largest data file read, and the most events or endings one may hold.
inline constexpr std::size_t kSimDataMaxBytes = 4u * 1024u * 1024u;
inline constexpr std::size_t kSimDataMaxRecords = 10000;
inline constexpr std::size_t kSimDataMaxListItems = 1000;

/// Resets `data` to the defaults, reads the whole text and checks it. False
/// with the first problem's message in `error`; `data` then holds a partial
/// definition that the caller discards.
bool ParseSimDataText(SimData& data, std::string_view text, std::string& error);

}  // namespace torvex
