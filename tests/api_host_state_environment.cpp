// Every test program that links the API host runs with one host state for
// the whole run, as the torvex program does, installed before the first
// test and kept until the last one has ended.
#include <gtest/gtest.h>

#include "runtime/api/host/api_host_state.h"

namespace {

class ApiHostStateEnvironment final : public ::testing::Environment {
 public:
  ApiHostStateEnvironment() { torvex::InstallApiHostState(&m_state); }

 private:
  torvex::ApiHostState m_state;
};

[[maybe_unused]] ::testing::Environment* const kApiHostState =
    ::testing::AddGlobalTestEnvironment(new ApiHostStateEnvironment);

}  // namespace
