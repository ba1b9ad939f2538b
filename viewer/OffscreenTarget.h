#pragma once
// An offscreen framebuffer (colour and depth) to draw a picture into and
// read it back from. Needs a current GL context.

#include <epoxy/gl.h>

namespace skirmish::viewer {

class OffscreenTarget {
public:
    OffscreenTarget(int width, int height);
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool complete() const { return complete_; }
    GLuint framebuffer() const { return framebuffer_; }

private:
    GLuint framebuffer_ = 0, color_ = 0, depth_ = 0;
    bool complete_ = false;
};

}  // namespace skirmish::viewer
