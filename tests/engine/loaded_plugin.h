// The engine suites' plug-in: Quornel.so loaded once per suite through the
// engine's PluginHost, with the ANSI code page the suites assume.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/filters/plugin_host.h"

namespace quornel::testing {

class LoadedPluginTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QUORNEL_ACP", "932", 1);
    plugin_ = new engine::PluginHost();
    std::string error;
    ASSERT_TRUE(plugin_->Load(QUORNEL_PLUGIN_PATH, error)) << error;
  }
  static void TearDownTestSuite() {
    delete plugin_;
    plugin_ = nullptr;
  }

  static inline engine::PluginHost* plugin_ = nullptr;
};

}  // namespace quornel::testing
