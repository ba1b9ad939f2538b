#include "platform/WorkerPool.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include <sched.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SKIRMISH_PAUSE() _mm_pause()
#else
#define SKIRMISH_PAUSE() std::this_thread::yield()
#endif

namespace skirmish {

namespace {

// A physics step shares several loops a few tens of microseconds apart: a worker
// that spins this long between them answers the next at once, and a pool with
// nothing to do goes back to sleep soon enough not to hold a core from others.
constexpr int kSpinsBeforeSleep = 4000;

std::unique_ptr<WorkerPool>& SharedSlot() {
    static std::unique_ptr<WorkerPool> pool;
    return pool;
}

}  // namespace

WorkerPool::WorkerPool(int threads) : threads_(std::max(1, threads)) {
    workers_.reserve(static_cast<size_t>(threads_ - 1));
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
}

void WorkerPool::ForEachChunk(size_t count, size_t grain, const ChunkTask& task) {
    const size_t chunks = ChunkCount(count, grain);
    if (chunks == 0) return;
    if (chunks == 1 || workers_.empty()) {
        for (size_t chunk = 0; chunk < chunks; ++chunk)
            task(chunk * grain, std::min(count, (chunk + 1) * grain), chunk);
        return;
    }
    {
        std::unique_lock lock(mutex_);
        // A worker that woke late for the last loop may still be looking for a chunk
        // of it; none enters while the lock is held, so once they are out the loop's
        // record can be rewritten.
        while (busyWorkers_.load(std::memory_order_acquire) != 0) SKIRMISH_PAUSE();
        task_ = &task;
        count_ = count;
        grain_ = grain;
        chunks_ = chunks;
        nextChunk_.store(0, std::memory_order_relaxed);
        chunksLeft_.store(chunks, std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    RunChunks(task, count, grain, chunks);
    for (int spins = 0; chunksLeft_.load(std::memory_order_acquire) != 0; ++spins) {
        if (spins < kSpinsBeforeSleep) SKIRMISH_PAUSE();
        else std::this_thread::yield();
    }
}

void WorkerPool::RunChunks(const ChunkTask& task, size_t count, size_t grain, size_t chunks) {
    for (size_t chunk = nextChunk_.fetch_add(1, std::memory_order_relaxed); chunk < chunks;
         chunk = nextChunk_.fetch_add(1, std::memory_order_relaxed)) {
        task(chunk * grain, std::min(count, (chunk + 1) * grain), chunk);
        chunksLeft_.fetch_sub(1, std::memory_order_acq_rel);
    }
}

void WorkerPool::WorkerLoop() {
    uint64_t seen = 0;
    for (;;) {
        for (int spins = 0; spins < kSpinsBeforeSleep && generation_.load(std::memory_order_acquire) == seen &&
                            !stopping_.load(std::memory_order_relaxed);
             ++spins)
            SKIRMISH_PAUSE();
        const ChunkTask* task = nullptr;
        size_t count = 0, grain = 1, chunks = 0;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_.load() || generation_.load() != seen; });
            if (stopping_) return;
            seen = generation_.load();
            task = task_;
            count = count_;
            grain = grain_;
            chunks = chunks_;
            busyWorkers_.fetch_add(1, std::memory_order_acq_rel);
        }
        RunChunks(*task, count, grain, chunks);
        busyWorkers_.fetch_sub(1, std::memory_order_acq_rel);
    }
}

WorkerPool& WorkerPool::Shared() {
    auto& pool = SharedSlot();
    if (!pool) pool = std::make_unique<WorkerPool>(DefaultThreads());
    return *pool;
}

void WorkerPool::SetSharedThreads(int threads) {
    auto& pool = SharedSlot();
    pool.reset();
    pool = std::make_unique<WorkerPool>(threads);
}

int WorkerPool::DefaultThreads() {
    if (const char* text = std::getenv("SKIRMISH_THREADS")) {
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end != text && *end == '\0' && value >= 1 && value <= 64) return static_cast<int>(value);
    }
    cpu_set_t usable;
    CPU_ZERO(&usable);
    int cores = sched_getaffinity(0, sizeof(usable), &usable) == 0 ? CPU_COUNT(&usable)
                                                                   : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, 4);
}

}  // namespace skirmish
