// What the fake Theora library records, read by the tests through
// FakeTheora_State().
#pragma once

#include <cstdint>
#include <string>

struct FakeTheoraState {
  int creates = 0;
  int destroys = 0;
  int starts = 0;
  int stops = 0;
  std::string loaded_path;
  std::uint64_t range_offset = 0;
  std::uint64_t range_length = 0;
  int start_x = -1, start_y = -1, start_w = -1, start_h = -1, start_scale = -1, start_loop = -1;
  int target_w = -1;
  int resize_w = -1;
  float volume = -1;
  int loop = -1;
  bool fail_range = false;
  void* last_handle = nullptr;
};
