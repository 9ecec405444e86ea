#pragma once
// The scene renderer's GLSL sources.
#include <string>

namespace engine::desktop {

// The lit surfaces, both stages with litDefines(...) in front. MODE (0 standard, 1 metallic, 2 unlit,
// 3 checker), TEXTURED, SHADOWS, FOG and HIGHLIGHT are defined in front of both stages: a software rasteriser
// runs both sides of every branch, so each combination is its own program, and what a pixel does not use is
// not interpolated for it either.
extern const char* const kLitVertex;
extern const char* const kLitFragment;
std::string litDefines(int mode, bool textured, bool shadows, bool fog, bool highlight);
// The lit program's MODE for a material's shader name; an unknown name draws as standard.
int shaderMode(const std::string& shader);

// The sky behind everything: one triangle over the screen at the far plane, drawn where nothing else was.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;

// The shadow map: depth alone, from the light.
extern const char* const kDepthVertex;
extern const char* const kDepthFragment;

}  // namespace engine::desktop
