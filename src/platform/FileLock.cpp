/*
 * Ties a folder's lock to one open descriptor, which Acquire opens, moves hand over and the
 * destructor closes. A descriptor of -1 means nothing is held.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace skirmish {

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

// The source is left at -1, so the descriptor is not closed twice.
FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileLock FileLock::Acquire(const std::filesystem::path& folder, void (*onWait)(const std::string& folder)) {
    FileLock lock;
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return lock;
    // Tried without blocking first, so onWait runs only if the lock was not had at once.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (onWait) onWait(folder.string());
        int result;
        // A signal can interrupt the wait, so EINTR tries again; other errors give up.
        do result = ::flock(fd, LOCK_EX);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            ::close(fd);
            return lock;
        }
    }
    lock.fd_ = fd;
    return lock;
}

}  // namespace skirmish
