#pragma once
// Compiling and linking GLSL ES 3.00 programs.
#include <GLES3/gl3.h>

#include <string>

namespace brawler {

// A linked program, or 0 with err holding the compiler's message.
GLuint buildProgram(const char* vertexSource, const char* fragmentSource, std::string& err);

}  // namespace brawler
