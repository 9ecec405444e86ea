/*
 * Holds the GLSL text of the lit, sky and shadow depth programs, with two helpers that choose a
 * lit variant. The lit sources have no #version line, so litDefines must be put in front of both
 * stages, and with the same arguments, because each stage declares its varyings under the same
 * switches. The sky and depth sources are complete as they stand. shaderMode gives the number that
 * litDefines writes as MODE.
 */
#include "platform/desktop/scene_shaders.h"

#include "platform/render/render_components.h"

namespace engine::desktop {

// Without HIGHLIGHT the light is worked out per vertex and only interpolated; with it, position
// and normal go on to the pixel. The matrices fill attribute locations 3 to 6 and 7 to 9, so the
// tangents start at 10. With uMetric 1, a unit tangent stretched to 4 m and a tiling of 0.5 turn
// aUv 1 into 2 repeats. The shadow lookup is moved along the normal to keep a face from shadowing
// itself.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;
layout(location = 7) in mat3 aNormalMatrix;
layout(location = 10) in vec3 aTangentU;
layout(location = 11) in vec3 aTangentV;
uniform mat4 uViewProjection;
uniform mat4 uLight;
uniform float uNormalOffset;
uniform float uMetric;  // 1: uv in metres along the face, 0: the mesh's uv
uniform vec4 uTiling;   // scale xy, offset zw
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCamera;
uniform vec3 uForward;  // the camera's
uniform vec3 uFog;      // start, 1 / (end - start), the share at the end
#if TEXTURED
out vec2 vUv;
#endif
#if SHADOWS && MODE != 2
out vec3 vLight;
#endif
#if FOG
out float vFog;
#endif
#if HIGHLIGHT
out vec3 vWorld;
out vec3 vNormal;
#elif MODE != 2
out vec3 vAmbient;
out vec3 vDirect;
#endif
void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  vec3 n = normalize(aNormalMatrix * aNormal);
#if TEXTURED
  mat3 m = mat3(aModel);
  vec2 metres = vec2(length(m * aTangentU), length(m * aTangentV));
  vUv = aUv * mix(vec2(1.0), metres, uMetric) * uTiling.xy + uTiling.zw;
#endif
#if SHADOWS && MODE != 2
  vLight = (uLight * vec4(world.xyz + n * uNormalOffset, 1.0)).xyz;  // an orthographic light: w is 1
#endif
#if FOG
  // The haze goes by the depth along the view, which the rasteriser interpolates exactly over any face.
  vFog = (dot(world.xyz - uCamera, uForward) - uFog.x) * uFog.y;
#endif
#if HIGHLIGHT
  vWorld = world.xyz;
  vNormal = n;
#elif MODE != 2
  vAmbient = mix(uGround, uSky, n.y * 0.5 + 0.5) * uAmbient;
  vDirect = uLightColor * max(dot(n, -uLightDirection), 0.0);
#endif
  gl_Position = uViewProjection * world;
}
)";

// MODE 2 is tested first, so unlit ignores HIGHLIGHT, while MODE 1 differs from standard only with
// HIGHLIGHT on. In the highlight, power 32 and a dot of 0.9 give k = 1 - 0.1 * 4 = 0.6, and 0.6^8
// is about 0.017. The max with 0 matters: a negative k would turn bright again under the even
// power. Fog is clamped here, not per vertex, so it stays linear across large faces.
const char* const kLitFragment = R"(
#if TEXTURED
in vec2 vUv;
#endif
#if SHADOWS && MODE != 2
in vec3 vLight;
#endif
#if FOG
in float vFog;
#endif
#if HIGHLIGHT
in vec3 vWorld;
in vec3 vNormal;
#elif MODE != 2
in vec3 vAmbient;
in vec3 vDirect;
#endif
uniform vec4 uColor;
uniform vec4 uCandy;
uniform float uSpecularPower;  // the highlight's exponent and strength, from the material's smoothness
uniform float uSpecularScale;
uniform float uMetallic;
uniform sampler2D uTexture;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform float uAmbient;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCamera;
uniform sampler2DShadow uShadowMap;
uniform vec3 uFogColor;
uniform vec3 uFog;
out vec4 fragColor;

vec3 haze(vec3 c) {
#if FOG
  return mix(c, uFogColor, clamp(vFog, 0.0, 1.0) * uFog.z);
#else
  return c;
#endif
}

float lit() {
#if SHADOWS && MODE != 2
  // vLight is already in the map's [0, 1] cube. Past its sides its clear edge reads as lit, and past its far
  // end the depth is held at the far plane, which the map's clear value passes. One filtered tap compares
  // the four nearest texels.
  return texture(uShadowMap, vec3(vLight.xy, min(vLight.z, 1.0)));
#else
  return 1.0;
#endif
}

void main() {
  vec4 base = uColor;
#if TEXTURED
  base *= texture(uTexture, vUv);
#endif
#if MODE == 2
  fragColor = vec4(haze(base.rgb), base.a);
#elif !HIGHLIGHT
  fragColor = vec4(haze(base.rgb * (vAmbient + vDirect * lit())), base.a);
#else
  vec3 n = normalize(vNormal);
  vec3 l = -uLightDirection;
  vec3 v = normalize(uCamera - vWorld);
  float diffuse = max(dot(n, l), 0.0);
  float shadow = lit();
  vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5) * uAmbient;
  vec3 h = normalize(l + v);
  // x^p as (1 - (1 - x) p / 8)^8: the same highlight to the eye, three squarings instead of a log and an
  // exponential for every pixel.
  float k = max(1.0 - (1.0 - max(dot(n, h), 0.0)) * uSpecularPower * 0.125, 0.0);
  k *= k;
  k *= k;
  float specular = k * k * uSpecularScale;
  vec3 albedo = base.rgb;
  vec3 extra = vec3(0.0);
#if MODE == 1
  // Candy paint: the base colour facing the viewer, the candy colour at grazing angles, a sky reflection.
  float facing = max(dot(n, v), 0.0);
  float rim = pow(1.0 - facing, 2.0);
  albedo = mix(uColor.rgb, uCandy.rgb, clamp(rim * 1.4, 0.0, 1.0));
  vec3 r = reflect(-v, n);
  extra = mix(uGround, uSky, r.y * 0.5 + 0.5) * (0.08 + 0.45 * pow(1.0 - facing, 4.0)) * (0.4 + uMetallic);
  specular *= 2.0;
#endif
  vec3 light = uLightColor * diffuse * shadow;
  fragColor = vec4(haze(albedo * (ambient + light) + uLightColor * specular * shadow + extra), base.a);
#endif
}
)";

// Needs no vertex attributes: gl_VertexID picks a corner, and reaching to 3 makes one triangle
// cover the whole screen. Depth comes out as 1, so the depth test must let equal values pass over
// a cleared buffer.
const char* const kSkyVertex = R"(#version 330 core
const vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
uniform vec3 uForward;
uniform vec3 uRight;  // scaled by the half width of the view at distance 1
uniform vec3 uUp;     // scaled by the half height
out vec3 vDirection;
void main() {
  vec2 p = corners[gl_VertexID];
  vDirection = uForward + uRight * p.x + uUp * p.y;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Both gradients start from the horizon colour at up = 0, so no seam shows. At up = 0.2 the sky is
// 1 - e^-1, about 63%, of the way to the zenith; the ground colour is full from up = -1/6 down.
const char* const kSkyFragment = R"(#version 330 core
in vec3 vDirection;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGroundColor;
uniform vec3 uSun;
uniform vec3 uSunDirection;  // towards the sun
out vec4 fragColor;
void main() {
  vec3 d = normalize(vDirection);
  float up = d.y;
  vec3 c = up > 0.0 ? mix(uHorizon, uZenith, 1.0 - exp(-up * 5.0)) : mix(uHorizon, uGroundColor, min(1.0, -up * 6.0));
  float s = max(dot(d, uSunDirection), 0.0);
  c += uSun * (pow(s, 900.0) * 1.6 + pow(s, 24.0) * 0.22) * step(-0.02, up);
  fragColor = vec4(c, 1.0);
}
)";

// Position and model matrix keep the lit stage's locations, 0 and 3, so the same attribute setup
// feeds both.
const char* const kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in mat4 aModel;
uniform mat4 uViewProjection;
void main() { gl_Position = uViewProjection * aModel * vec4(aPosition, 1.0); }
)";

const char* const kDepthFragment = R"(#version 330 core
void main() {}
)";
// #version has to come before everything else in a shader. Each switch is written as 0 or 1, since
// the sources test values with #if.
std::string litDefines(int mode, bool textured, bool shadows, bool fog, bool highlight) {
  return "#version 330 core\n#define MODE " + std::to_string(mode) + "\n#define TEXTURED " +
         (textured ? "1" : "0") + "\n#define SHADOWS " + (shadows ? "1" : "0") + "\n#define FOG " +
         (fog ? "1" : "0") + "\n#define HIGHLIGHT " + (highlight ? "1" : "0") + "\n";
}

// The enum's numeric values are the MODE numbers, so reordering ShaderKind would change which
// branch a material gets.
int shaderMode(const std::string& shader) {
  return static_cast<int>(shaderKind(shader).value_or(ShaderKind::Standard));
}

}  // namespace engine::desktop
