#pragma once
// A private X server for the tests that draw: started once per test
// program on a display number no one else uses, stopped at exit. Tests skip
// when it cannot be started (no Xvfb on the machine).

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

class XvfbServer {
public:
    // The shared server; `running()` says whether it came up.
    static XvfbServer& Shared() {
        static XvfbServer server;
        return server;
    }
    bool running() const { return pid_ > 0; }
    // ":97"
    const std::string& display() const { return display_; }

    ~XvfbServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

private:
    XvfbServer() {
        // Several test programs (and people) may run servers at once: try a
        // few numbers derived from our process id until one is free.
        for (int attempt = 0; attempt < 8 && pid_ <= 0; ++attempt) {
            int number = 200 + static_cast<int>((getpid() + attempt * 7919) % 700);
            if (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)) ||
                std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock"))
                continue;
            Start(number);
        }
    }

    void Start(int number) {
        std::string display = ":" + std::to_string(number);
        pid_t child = fork();
        if (child < 0) return;
        if (child == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // a crashed test leaves no server behind
            int devnull = open("/dev/null", 1);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        for (int waited = 0; waited < 100; ++waited) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) return;  // it exited: taken, or no Xvfb
            if (std::filesystem::exists(socket)) {
                pid_ = child;
                display_ = display;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
    }

    pid_t pid_ = -1;
    std::string display_;
};
