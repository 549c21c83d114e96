// Figures the benchmarks print beside their timings: the median of a set of
// rounds and the machine's one-minute load average.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

namespace torvex_bench {

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

/// -1 where /proc/loadavg cannot be read.
inline double OneMinuteLoad() {
  double load = -1.0;
  if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(file, "%lf", &load) != 1) load = -1.0;
    std::fclose(file);
  }
  return load;
}

}  // namespace torvex_bench
