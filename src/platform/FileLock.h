#pragma once
// An exclusive lock (flock) on a folder, held for as long as the object lives,
// so two processes that read, change and write the files in it never
// interleave and lose one another's changes. The folder itself is locked:
// taking the lock writes nothing.

#include <filesystem>
#include <string>

namespace skirmish {

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Waits until no other process holds the lock of `folder`, then holds it.
    // `onWait` is called once when the lock is busy. A folder that cannot be
    // opened gives an object that holds nothing; `held()` tells.
    static FileLock Acquire(const std::filesystem::path& folder, void (*onWait)(const std::string& folder) = nullptr);
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace skirmish
