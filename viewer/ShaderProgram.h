#pragma once
// A linked GLSL program. Compile and link errors are reported as text, not
// thrown: a viewer that cannot build its shaders says so and exits.

#include <epoxy/gl.h>

#include <string>

#include "viewer/Matrix4.h"

namespace skirmish::viewer {

class ShaderProgram {
public:
    ShaderProgram() = default;
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // False with `error` set when a stage does not compile or the program does not link.
    bool Build(const char* vertexSource, const char* fragmentSource, std::string& error);
    void Use() const { glUseProgram(program_); }
    GLuint id() const { return program_; }

    GLint Location(const char* name) const { return glGetUniformLocation(program_, name); }
    void Set(const char* name, float value) const { glUniform1f(Location(name), value); }
    void Set(const char* name, int value) const { glUniform1i(Location(name), value); }
    void Set(const char* name, Vector2 value) const { glUniform2f(Location(name), value.x, value.y); }
    void Set(const char* name, Vector3 value) const { glUniform3f(Location(name), value.x, value.y, value.z); }
    void Set(const char* name, Color value) const { glUniform4f(Location(name), value.r, value.g, value.b, value.a); }
    void Set(const char* name, const Matrix4& value) const {
        glUniformMatrix4fv(Location(name), 1, GL_FALSE, value.data());
    }

private:
    GLuint program_ = 0;
};

}  // namespace skirmish::viewer
