// Checked maths tells the run's own prompter, once per run, and nobody at all
// outside a run: nothing may fall back to printing on a console.
#include <gtest/gtest.h>

#include "engine/fp_check.h"
#include "engine/run_state.h"
#include "platform/event_loop.h"
#include "platform/prompter.h"
#include "platform/settings.h"
#include "support/test_support.h"

namespace korvi::engine {
namespace {

TEST(MathErrors, GoToTheRunsPrompterOrNowhere) {
    test::TempDir dir;
    platform::QueueEventLoop loop;
    platform::ScriptedPrompter prompter;
    platform::IniFile settings(dir.File("korvi.ini"));
    Services services{loop, prompter, settings};

    ResetMathErrors();
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(CheckedLog(-1.0), 1.0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(MathErrorCount(), 1);

    ResetMathErrors();
    gRun.services = &services;
    EXPECT_EQ(CheckedSqrt(-1.0), 1.0);
    EXPECT_EQ(CheckedLog(0.0), 1.0);
    gRun.services = nullptr;
    ASSERT_EQ(prompter.Messages().size(), 1u);
    EXPECT_EQ(prompter.Messages()[0].text, "Floating point error occured. Please retry the operation sqrt");
    EXPECT_EQ(prompter.Messages()[0].caption, "Korvi32");
    ResetMathErrors();
}

}  // namespace
}  // namespace korvi::engine
