#pragma once
// WorkerPool: a few threads that share the pieces of one loop with the thread
// that asks, for work whose pieces are each the same whichever thread does it.
//
// A loop of `count` items is cut into chunks of `grain` items in index order;
// the caller and the workers take the chunks one after another and the call
// returns once every chunk is done. Which thread does which chunk varies from
// run to run, so a chunk must write only what belongs to its items (or to its
// own chunk index): then the result is the same for any number of threads,
// one included, and a battle gives the same numbers on any machine.
//
//   WorkerPool::Shared().ForEachChunk(bodies.size(), 64, [&](size_t begin, size_t end, size_t chunk) {
//       for (size_t i = begin; i < end; ++i) Predict(*bodies[i]);
//   });
//
// Loops of a single chunk, and every loop of a pool of one thread, run on the
// caller alone. Calls must not nest, and one pool serves one asking thread at a time.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace skirmish {

class WorkerPool {
public:
    using ChunkTask = std::function<void(size_t begin, size_t end, size_t chunk)>;

    // `threads` counts the caller too: 1 runs everything on the caller.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int threads() const { return threads_; }
    // Chunks of `grain` items (the last may be shorter): ceil(count / grain).
    static size_t ChunkCount(size_t count, size_t grain) { return grain == 0 ? 0 : (count + grain - 1) / grain; }
    // Runs task(begin, end, chunk) for every chunk of [0, count) and returns when all are done.
    void ForEachChunk(size_t count, size_t grain, const ChunkTask& task);

    // The process's pool, made on first use with DefaultThreads() unless set before.
    static WorkerPool& Shared();
    // Replaces the process's pool (the command line's --threads); at least 1.
    static void SetSharedThreads(int threads);
    // $SKIRMISH_THREADS when it names a count from 1 to 64, otherwise the cores this
    // process may run on, up to four: beyond that the pieces are too small to gain.
    static int DefaultThreads();

private:
    void WorkerLoop();
    void RunChunks(const ChunkTask& task, size_t count, size_t grain, size_t chunks);

    int threads_ = 1;
    std::vector<std::thread> workers_;
    std::mutex mutex_;  // guards the loop's record below and a worker's check-in
    std::condition_variable wake_;
    // The loop being shared: set by the caller before `generation_` moves on.
    const ChunkTask* task_ = nullptr;
    size_t count_ = 0, grain_ = 1, chunks_ = 0;
    std::atomic<size_t> nextChunk_{0};
    std::atomic<size_t> chunksLeft_{0};
    std::atomic<uint64_t> generation_{0};
    std::atomic<int> busyWorkers_{0};
    std::atomic<bool> stopping_{false};
};

}  // namespace skirmish
