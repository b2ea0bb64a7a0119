// The cursor animation thread beside the main thread (also run under the thread sanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "cursor.h"

namespace {

std::atomic<unsigned> sets{0}, moves{0};

TEST(CursorThread, AnimatesUntilStopped) {
    const cursor_ops saved = g_cursor_ops;
    g_cursor_ops = {[](int, uint32_t, uint32_t, uint32_t, uint32_t) {
                        sets.fetch_add(1);
                        return 0;
                    },
                    [](int, uint32_t, int, int) {
                        moves.fetch_add(1);
                        return 0;
                    }};
    cursor_reset();
    ASSERT_EQ(cursor_init(-1, 5, 1, 1024, 768, 64, 64), 0);
    ASSERT_EQ(cursor_init(-1, 5, 2, 640, 480, 64, 64), 0);

    testing::internal::CaptureStdout();
    ASSERT_EQ(cursor_start(), 0);
    // Step 0 sets both cursors, then step 1 moves them every millisecond.
    for (int i = 0; i < 1000 && moves.load() < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    cursor_stop();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "starting cursorcursor stopped");
    EXPECT_GE(sets.load(), 2u);
    EXPECT_GE(moves.load(), 20u);

    const unsigned after_stop = moves.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(moves.load(), after_stop);  // the thread is gone

    cursor_reset();
    g_cursor_ops = saved;
}

}  // namespace
