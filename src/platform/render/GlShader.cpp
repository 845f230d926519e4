/*
 * Turns a vertex and a fragment source into a linked GL program. Each stage is compiled by itself,
 * then both are attached and linked; at the first failure the objects made so far are deleted, err
 * gets the name of the step and the driver's log, and the caller gets 0.
 */
#include "platform/render/GlShader.h"

#include <vector>

namespace brawler {

namespace {

std::string infoLog(GLuint object, bool program) {
    GLint len = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &len);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &len);
    // At least one zero byte, so that an empty log still reads as an empty string.
    std::vector<char> text(static_cast<std::size_t>(std::max(len, 1)), '\0');
    if (program)
        glGetProgramInfoLog(object, len, nullptr, text.data());
    else
        glGetShaderInfoLog(object, len, nullptr, text.data());
    return text.data();
}

GLuint compile(GLenum type, const char* source, std::string& err) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        err = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
              " shader: " + infoLog(s, false);
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint buildProgram(const char* vertexSource, const char* fragmentSource, std::string& err) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, err);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, err);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked here; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        err = "link: " + infoLog(p, true);
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace brawler
