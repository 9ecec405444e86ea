/*
 * Looks up each listed GL function by its own name and stops at the first one not found, leaving
 * the pointers after it as they were.
 */
#include "platform/desktop/gl_api.h"

#include <SDL2/SDL.h>

namespace engine::desktop::gl {

bool load(std::string& missing) {
#define BARRICADE_GL_LOAD(type, name)                          \
  name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name)); \
  if (!name) {                                                 \
    missing = #name;                                           \
    return false;                                              \
  }
  BARRICADE_GL_FUNCTIONS(BARRICADE_GL_LOAD)
#undef BARRICADE_GL_LOAD
  return true;
}

}  // namespace engine::desktop::gl
