#include "platform/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace skirmish {
namespace {

// Every item is visited once, by the chunk that owns it, for any pool size and any
// cut of the loop, and loops that follow each other closely (the late-waking
// worker's case) never see the last loop's chunks.
TEST(WorkerPool, EveryChunkRunsOnceWithItsOwnItems) {
    struct Case {
        int threads;
        size_t count, grain;
    };
    const Case cases[] = {{1, 1000, 7}, {4, 1000, 7}, {4, 3, 64}, {3, 64, 64}, {4, 65, 64}, {2, 0, 8}, {8, 10000, 1}};
    for (const Case& c : cases) {
        WorkerPool pool(c.threads);
        for (int round = 0; round < 200; ++round) {
            std::vector<int> visits(c.count, 0);
            std::vector<std::atomic<int>> chunkRuns(WorkerPool::ChunkCount(c.count, c.grain));
            pool.ForEachChunk(c.count, c.grain, [&](size_t begin, size_t end, size_t chunk) {
                ASSERT_EQ(begin, chunk * c.grain);
                ASSERT_EQ(end, std::min(c.count, begin + c.grain));
                chunkRuns[chunk].fetch_add(1);
                for (size_t i = begin; i < end; ++i) visits[i] += round + 1;
            });
            for (size_t i = 0; i < c.count; ++i)
                ASSERT_EQ(visits[i], round + 1) << c.threads << " threads, item " << i << ", round " << round;
            for (auto& runs : chunkRuns) ASSERT_EQ(runs.load(), 1);
        }
    }
}

TEST(WorkerPool, SharedPoolTakesTheCountItIsGiven) {
    WorkerPool::SetSharedThreads(3);
    EXPECT_EQ(WorkerPool::Shared().threads(), 3);
    WorkerPool::SetSharedThreads(0);
    EXPECT_EQ(WorkerPool::Shared().threads(), 1);
    WorkerPool::SetSharedThreads(WorkerPool::DefaultThreads());
}

}  // namespace
}  // namespace skirmish
