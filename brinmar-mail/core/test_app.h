#pragma once
// Tests: a fresh application state on a data folder of its own, the clock held at
// 2026-05-08 06:00 UTC.

#include <gtest/gtest.h>

#include <memory>

#include "core/clock.h"
#include "core/scan_tasks.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/test_dir.h"

namespace brinmar {

class FreshAppTest : public testing::Test {
 protected:
  void SetUp() override {
    resetDataDirForTest((dir.path() / "data").string());
    setClock(Time::fromCivil(2026, 5, 8, 6, 0));
    a = newApp();
  }
  void TearDown() override {
    joinScanTasks();  // a scan's background tasks read the state
    setClock(Time{});
    resetDataDirForTest("");
  }

  TestDir dir{"app"};
  std::unique_ptr<App> a;
};

}  // namespace brinmar
