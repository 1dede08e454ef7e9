// A fixture's private folder for tests that make their images and archives
// with the host's tools: skipped when a tool is missing, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace dosinst::testing {

class ToolFolderTest : public ::testing::Test {
 protected:
  // Skips the test unless every tool is installed; makes the folder.
  void prepare(std::initializer_list<const char*> tools, const char* name) {
    for (const char* tool : tools)
      if (std::system(
              (std::string("PATH=$PATH:/usr/sbin:/sbin command -v ") + tool + " > /dev/null 2>&1").c_str()) !=
          0)
        GTEST_SKIP() << tool << " is not installed";
    ::setenv("MTOOLS_SKIP_CHECK", "1", 1);
    std::string pattern = std::string("/tmp/dosinst-") + name + "-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // Runs `command` in the folder; the test fails when it does.
  void sh(const std::string& command) {
    ASSERT_EQ(std::system(("cd '" + dir_.string() + "' && PATH=$PATH:/usr/sbin:/sbin && (" + command +
                           ") > /dev/null 2>&1")
                              .c_str()),
              0)
        << command;
  }
  std::filesystem::path dir_;
};

}  // namespace dosinst::testing
