// A test whose library reads files through the in-memory test host.
#pragma once

#include <gtest/gtest.h>

#include "plugin/motion/io/host_files.h"
#include "tests/plugin/motion/test_host.h"

namespace velmotion_test {

class HostIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host() = {};
    velmotion::SetHostIo(&HostRead, &HostFree);
  }
  void TearDown() override { velmotion::SetHostIo(nullptr, nullptr); }
};

}  // namespace velmotion_test
