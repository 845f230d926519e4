/*
 * Holds GLSL source as string constants, in vertex and fragment pairs that link through outputs
 * and inputs of the same name and type. kSilhouetteFragment has no vertex shader of its own: its
 * inputs are a subset of what kMeshVertex writes. Each string starts with the #version line right
 * after the opening bracket, because GLSL ES 3.00 accepts nothing before it. Attribute locations
 * are fixed numbers, so the vertex layouts that feed these programs have to use the same ones.
 */
#pragma once
// The renderer's GLSL ES 3.00 programs.

namespace brawler::shaders {

// Dividing the normal by the squared column lengths and then multiplying by the matrix equals the
// inverse transpose as long as the axes stay perpendicular. With scale (2, 1, 1), normal (1, 1, 0)
// becomes (0.25, 1, 0) and then (0.5, 1, 0), before rotation. The 1e-8 floor keeps an axis scaled
// to zero from dividing by zero. vWorld is taken after the pull, so the fragment shader sees the
// shifted position.
inline constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iM0;
layout(location = 4) in vec4 iM1;
layout(location = 5) in vec4 iM2;
layout(location = 6) in vec4 iM3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmissive;
layout(location = 9) in vec4 iFlash;
layout(location = 10) in vec4 iUv;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform float uPull;  // metres towards the camera (the silhouettes: nothing touching counts)
out vec3 vNormal;
out vec3 vWorld;
out vec2 vUv;
out vec4 vColor;
out vec4 vEmissive;
out vec3 vFlash;
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 w = m * vec4(aPos, 1.0);
    w.xyz += normalize(uCamPos - w.xyz) * uPull;
    // Normals under a non-uniform scale: divide by the squared axis scales.
    vec3 s2 = vec3(dot(iM0.xyz, iM0.xyz), dot(iM1.xyz, iM1.xyz), dot(iM2.xyz, iM2.xyz));
    vNormal = mat3(m) * (aNormal / max(s2, vec3(1e-8)));
    vWorld = w.xyz;
    vUv = aUv * iUv.xy;
    vColor = iColor;
    vEmissive = iEmissive;
    vFlash = iFlash.rgb;
    gl_Position = uViewProj * w;
}
)";

// A NEAR_FADE define has to go in after the #version line. With keep at 0.5, 8 of every 16 pixels
// survive; at 1 none are dropped, at 0 all are. uLightDir points towards the light and must have
// unit length, since it is used as it comes. Order matters at the end: the flash, weighted by
// vEmissive.a, covers light and glow, and fog still goes over the flash. Fog is squared, so
// halfway through its range only a quarter of the fog colour is mixed in.
inline constexpr const char* kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
in vec2 vUv;
in vec4 vColor;
in vec4 vEmissive;
in vec3 vFlash;
uniform sampler2D uTex;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec2 uNearFade;  // near plane, fade length
out vec4 fragColor;
// Screen-door fade by a 4x4 ordered dither: what comes right up to the camera thins out, and
// stays opaque (depth, no sorting) while it does. Built with NEAR_FADE for the meshes near the
// camera only: a shader that may discard loses the GPU's early depth test.
float bayer4(vec2 p) {
    ivec2 q = ivec2(mod(p, 4.0));
    int i = q.x + q.y * 4;
    const float m[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0,
                                  3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);
    return (m[i] + 0.5) / 16.0;
}
void main() {
#ifdef NEAR_FADE
    float keep = clamp((length(uCamPos - vWorld) - uNearFade.x) / uNearFade.y, 0.0, 1.0);
    if (keep < bayer4(gl_FragCoord.xy)) discard;
#endif
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec4 tex = texture(uTex, vUv);
    vec3 base = vColor.rgb * tex.rgb;
    float ndl = dot(n, uLightDir);
    float diffuse = clamp(ndl * 0.9 + 0.1, 0.0, 1.0);
    vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
    vec3 v = normalize(uCamPos - vWorld);
    vec3 h = normalize(uLightDir + v);
    float spec = pow(max(dot(n, h), 0.0), 48.0) * 0.22 * step(0.0, ndl);
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.3;
    vec3 col = base * (ambient + uLightColor * diffuse) + uLightColor * spec + rim * uSky;
    col += vEmissive.rgb;
    col = mix(col, vFlash, vEmissive.a);
    float fog = clamp((length(uCamPos - vWorld) - uFog.x) / max(uFog.y - uFog.x, 1.0), 0.0, 1.0);
    col = mix(col, uFogColor, fog * fog);
    fragColor = vec4(col, vColor.a * tex.a);
}
)";

// The silhouette of what shows through occluders: its colour, stronger towards the outline.
inline constexpr const char* kSilhouetteFragment = R"(#version 300 es
precision highp float;
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
uniform vec3 uCamPos;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    float facing = abs(dot(n, normalize(uCamPos - vWorld)));
    fragColor = vec4(vColor.rgb, vColor.a * mix(1.0, 0.55, facing));
}
)";

// z equal to w gives depth 1 after the divide, so against a depth buffer cleared to 1 the test has
// to accept equal values. aPos is already in clip space and no camera matrix touches it.
inline constexpr const char* kSkyVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
out vec2 vNdc;
void main() {
    vNdc = aPos;
    gl_Position = vec4(aPos, 1.0, 1.0);  // on the far plane: drawn only where nothing else is
}
)";

// Turns each pixel back into a view ray: unproject its point on the far plane, divide by w,
// subtract the camera. Both branches give uHorizon at dir.y = 0, so no seam shows there; below it
// uGroundFar is reached in full at dir.y = -1/3. Power 600 draws the small sun disc (about a tenth
// is left 5 degrees off), power 12 the wide glow.
inline constexpr const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform vec3 uGroundFar;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
out vec4 fragColor;
void main() {
    vec4 p = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(p.xyz / p.w - uCamPos);
    vec3 col = dir.y > 0.0 ? mix(uHorizon, uZenith, pow(dir.y, 0.55))
                           : mix(uHorizon, uGroundFar, pow(min(-dir.y * 3.0, 1.0), 0.7));
    float sun = max(dot(dir, uLightDir), 0.0);
    col += uLightColor * (pow(sun, 600.0) * 0.9 + pow(sun, 12.0) * 0.12);
    fragColor = vec4(col, 1.0);
}
)";

// The quad lies flat in the xz plane whatever the camera does. iBlob.w scales the corners
// directly, so corners at 1 and -1 make it the radius. The 0.02 lift keeps the quad from fighting
// for depth with a floor at iBlob.y.
inline constexpr const char* kBlobVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iBlob;
layout(location = 2) in float iStrength;
uniform mat4 uViewProj;
out vec2 vCorner;
out float vStrength;
void main() {
    vCorner = aCorner;
    vStrength = iStrength;
    vec3 w = iBlob.xyz + vec3(aCorner.x * iBlob.w, 0.02, aCorner.y * iBlob.w);
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// Alpha is full out to 0.35 of the radius and zero from 1 on, so the quad's corners never show. At
// strength 1 the centre has alpha 0.6, and d = 0.675 gives 0.3. The colour is not multiplied by
// alpha, so blending has to do that.
inline constexpr const char* kBlobFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in float vStrength;
out vec4 fragColor;
void main() {
    float d = length(vCorner);
    float a = vStrength * 0.6 * (1.0 - smoothstep(0.35, 1.0, d));
    fragColor = vec4(0.02, 0.03, 0.06, a);
}
)";

// The quad is spanned by uRight and uUp, so it faces the camera when these are the camera's axes.
// Here w is halved: with corners at 1 and -1 it is the full width, unlike iBlob.w.
inline constexpr const char* kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = iColor;
    vec3 w = iPosSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * iPosSize.w * 0.5;
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// The colour is already multiplied by its coverage and alpha is 0, so premultiplied blending only
// adds light and the order of particles does not matter.
inline constexpr const char* kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float d = length(vCorner);
    float a = vColor.a * (1.0 - smoothstep(0.15, 1.0, d));
    // A hot white core, the colour at the rim; added on top of the scene.
    vec3 c = mix(vColor.rgb, vec3(1.0), pow(max(1.0 - d, 0.0), 3.0) * 0.7);
    fragColor = vec4(c * a, 0.0);
}
)";

// Locations 0 to 5 follow the field order of UiVertex. Pixels become clip space with y flipped: on
// a 1280 by 720 screen, (0, 0) maps to (-1, 1) and (1280, 720) to (1, -1).
inline constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec2 aHalf;
layout(location = 5) in vec4 aParams;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec2 vHalf;
out vec4 vParams;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vHalf = aHalf;
    vParams = aParams;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The shape numbers must match UiShape. For the drawn shapes d is the signed distance to a rounded
// box, negative inside: with half size (50, 20) and radius 8, the point (50, 0) gives q = (8, -12)
// and d = 0, which is half coverage. A ring fills d from -width to 0. A shadow fades from
// -softness to +softness, so its quad must reach past vHalf by the softness or the fade is cut
// off.
inline constexpr const char* kUiFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec2 vHalf;
in vec4 vParams;
uniform sampler2D uAtlas;
uniform sampler2D uSprite;
out vec4 fragColor;
void main() {
    int shape = int(vParams.y + 0.5);
    vec4 c = vColor;
    float a = 1.0;
    if (shape == 0) {
        a = texture(uAtlas, vUv).r;
    } else if (shape == 4) {
        c *= texture(uSprite, vUv);
    } else {
        float r = vParams.x;
        vec2 q = abs(vLocal) - vHalf + r;
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
        if (shape == 1) a = clamp(0.5 - d, 0.0, 1.0);
        else if (shape == 2) a = clamp(0.5 - d, 0.0, 1.0) * clamp(0.5 + d + vParams.z, 0.0, 1.0);
        else a = 1.0 - smoothstep(-vParams.z, vParams.z, d);
    }
    fragColor = vec4(c.rgb, c.a * a);
}
)";

}  // namespace brawler::shaders
