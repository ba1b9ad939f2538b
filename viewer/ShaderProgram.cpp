/*
 * Compiles two shader stages and links them into one program, handing the driver's log back as
 * text when a step fails. Failure paths delete what was already created, so a failed build leaves
 * no GL objects behind.
 */
#include "viewer/ShaderProgram.h"

#include <vector>

namespace skirmish::viewer {
namespace {

GLuint CompileStage(GLenum stage, const char* source, std::string& error) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length can be 0 when the driver has no log; the extra byte keeps the text
    // terminated even then.
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    error = std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(shader);
    return 0;
}

}  // namespace

ShaderProgram::~ShaderProgram() {
    if (program_) glDeleteProgram(program_);
}

bool ShaderProgram::Build(const char* vertexSource, const char* fragmentSource, std::string& error) {
    GLuint vertex = CompileStage(GL_VERTEX_SHADER, vertexSource, error);
    if (!vertex) return false;
    GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fragment) {
        glDeleteShader(vertex);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vertex);
    glAttachShader(program_, fragment);
    glLinkProgram(program_);
    // Shaders still attached are only marked for deletion; GL frees them together with the
    // program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    GLint length = 0;
    glGetProgramiv(program_, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    glGetProgramInfoLog(program_, length, nullptr, log.data());
    error = std::string("shader link: ") + log.data();
    glDeleteProgram(program_);
    // Back to 0, so the destructor does not delete the same name again.
    program_ = 0;
    return false;
}

}  // namespace skirmish::viewer
