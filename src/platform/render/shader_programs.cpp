/*
 * Generates GLSL 3.30 vertex and fragment sources from a ProgramKey, compiles them into a program
 * and caches it per key. The vertex shader transforms positions through the shared Frame uniform
 * block, lights vertices when the key asks for it, and passes on only the diffuse colour, optional
 * specular, fog depth and one coordinate per texture stage. The fragment shader combines the
 * stages in order, then adds specular, fog and the alpha test, and writes the colour in BGRA
 * order. get() builds only on a miss; build() binds the block to binding point 0 and each stage's
 * sampler to the unit of the same index, so callers must bind the uniform buffer at 0 and stage
 * textures to matching units.
 */
#include "platform/render/shader_programs.hpp"

#include <epoxy/gl.h>

#include "platform/render/gl_context.hpp"
#include "platform/render/gl_state.hpp"

namespace trelm {

namespace {

// std140 fixes every member's offset, so whatever fills this buffer must follow this order and
// those offsets; both shaders include the same text, so they see the same block.
const char* const kUniformBlock = R"(layout(std140) uniform Frame {
    mat4 worldView;
    mat4 projection;
    mat4 normalMatrix;
    mat4 cubeMatrix;
    vec4 matDiffuse;
    vec4 matAmbient;
    vec4 matSpecular;
    vec4 matEmissive;
    vec4 ambient;
    vec4 fogColour;
    vec4 fogParams;
    vec4 lightPos[8];
    vec4 lightDir[8];
    vec4 lightColour[8];
    vec4 lightAtten[8];
    vec4 lightCone[8];
    vec4 texRows[16];
    vec4 clipPlane;
};
)";

std::string num(int n) { return std::to_string(n); }

// A stage's coordinates are three (a direction) for a cube texture or a
// coordinate source of directions, else two.
bool directionCoords(const StageKey& st) {
    return (st.flags & kStageCube) || st.coords == TexCoords::CubeReflection || st.coords == TexCoords::CubeNormal ||
           st.coords == TexCoords::CubePosition;
}

std::string texCoordType(const ProgramKey& key, int stage) {
    return directionCoords(key.stage[static_cast<std::size_t>(stage)]) ? "vec3" : "vec2";
}

}  // namespace

std::string ProgramCache::vertexSource(const ProgramKey& key) {
    const bool flat = key.flags & kKeyFlat;
    std::string s = "#version 330 core\n";
    s += kUniformBlock;
    s += R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aUv0;
layout(location = 4) in vec2 aUv1;
)";
    // Only what the fragments use is passed on: every value passed costs
    // each pixel its interpolation on a software rasteriser.
    const bool specular = key.flags & kKeySpecular, fog = key.flags & kKeyFog;
    // Flat outputs give the whole triangle the provoking vertex's values, which is GL's last
    // vertex by default.
    s += flat ? "flat out vec4 vDiffuse;\n" : "out vec4 vDiffuse;\n";
    if (specular) s += flat ? "flat out vec3 vSpecular;\n" : "out vec3 vSpecular;\n";
    if (fog) s += "out float vFogZ;\n";
    for (int i = 0; i < key.stages; ++i) s += "out " + texCoordType(key, i) + " vTex" + num(i) + ";\n";
    // Depth 0..w maps to GL's -w..w through 2z - w: z = 0 gives -w at the near plane, z = w gives
    // w at the far one.
    s += R"(void main() {
    vec3 P = (worldView * vec4(aPos, 1.0)).xyz;
    vec3 N = normalize(mat3(normalMatrix) * aNormal);
    vec4 clip = projection * vec4(P, 1.0);
    // Depth 0..1 to GL's -w..w; rows run from the top of the target.
    gl_Position = vec4(clip.x, -clip.y, 2.0 * clip.z - clip.w, clip.w);
)";
    // Signed distance to the view-space plane; once clip distance 0 is enabled, points where it is
    // negative are cut away.
    if (key.flags & kKeyClip) s += "    gl_ClipDistance[0] = dot(vec4(P, 1.0), clipPlane);\n";
    if (key.flags & kKeyLighting) {
        s += "    vec4 md = matDiffuse;\n    vec3 ma = matAmbient.rgb;\n    vec3 me = matEmissive.rgb;\n";
        // With both vertex-colour bits set, only the emissive replacement applies.
        if (key.flags & kKeyEmissiveVertexColour) s += "    me = aColour.rgb;\n";
        else if (key.flags & kKeyVertexColour) s += "    md = aColour;\n    ma = aColour.rgb;\n";
        s += "    vec3 diffuse = vec3(0.0);\n    vec3 specular = vec3(0.0);\n";
        if (key.lights > 0) {
            s += "    vec3 E = normalize(-P);\n";
            s += "    for (int i = 0; i < " + num(key.lights) + R"(; ++i) {
        int type = int(lightPos[i].w);
        vec3 L;
        float k = 1.0;
)";
            // lightTypes holds bit n for light type n: bit 1 directional, bits 2 and 3 point and
            // spot; the shader branches on the type in lightPos.w only when both kinds are
            // present.
            const bool directional = key.lightTypes & (1 << 1);
            const bool positional = key.lightTypes & ((1 << 2) | (1 << 3));
            if (directional && positional) s += "        if (type == 1) {\n            L = -lightDir[i].xyz;\n        } else {\n";
            else if (directional) s += "        {\n            L = -lightDir[i].xyz;\n        }\n        {\n";
            else s += "        {\n";
            if (positional) {
                // lightDir.w is a cutoff distance beyond which the light adds nothing; with
                // lightAtten (x, y, z) = (0, 0.001, 0) and dist 500 the divisor is 0.5 and k
                // becomes 2.
                s += R"(            vec3 d = lightPos[i].xyz - P;
            float dist = length(d);
            L = d / max(dist, 1e-20);
            if (dist > lightDir[i].w) k = 0.0;
            k /= max(lightAtten[i].x + lightAtten[i].y * dist + lightAtten[i].z * dist * dist, 1e-20);
)";
                if (key.lightTypes & (1 << 3))
                    s += R"(            if (type == 3) {
                float rho = dot(normalize(lightDir[i].xyz), -L);
                float ci = lightCone[i].x, co = lightCone[i].y;
                if (rho <= co) k = 0.0;
                else if (rho <= ci) k *= pow((rho - co) / max(ci - co, 1e-20), lightAtten[i].w);
            }
)";
            }
            s += "        }\n";
            // Only surfaces facing the light (nl above 0) get diffuse or specular from it.
            s += R"(        float nl = dot(N, L);
        if (nl > 0.0) {
            diffuse += lightColour[i].rgb * (nl * k);
)";
            if (key.flags & kKeySpecular)
                s += "            specular += vec3(pow(max(dot(N, normalize(L + E)), 0.0), matSpecular.w) * k);\n";
            s += "        }\n    }\n";
        }
        s += "    vDiffuse = vec4(clamp(me + ma * ambient.rgb + md.rgb * diffuse, 0.0, 1.0), md.a);\n";
        if (specular) s += "    vSpecular = clamp(matSpecular.rgb * specular, 0.0, 1.0);\n";
    } else {
        // Unlit: the vertex colour passes through and the specular is zero.
        s += "    vDiffuse = aColour;\n";
        if (specular) s += "    vSpecular = vec3(0.0);\n";
    }
    // The eye depth goes to the fragments: fog is reckoned per pixel, so a
    // triangle that crosses the fog range fogs along it, not between its corners.
    if (fog) s += "    vFogZ = P.z;\n";
    for (int i = 0; i < key.stages; ++i) {
        const StageKey& st = key.stage[static_cast<std::size_t>(i)];
        const std::string out = "    vTex" + num(i) + " = ";
        switch (st.coords) {
            case TexCoords::Uv0:
            case TexCoords::Uv1: {
                const std::string uv = st.coords == TexCoords::Uv0 ? "aUv0" : "aUv1";
                // Stage i takes rows 2i and 2i + 1 of texRows as dot products with (u, v, 1):
                // stage 3 uses rows 6 and 7.
                std::string v = (st.flags & kStageMatrix) ? "vec2(dot(vec3(" + uv + ", 1.0), texRows[" + num(2 * i) +
                                                                "].xyz), dot(vec3(" + uv + ", 1.0), texRows[" +
                                                                num(2 * i + 1) + "].xyz))"
                                                          : uv;
                // A cube texture fed with UVs gets a zero third coordinate.
                if (directionCoords(st)) v = "vec3(" + v + ", 0.0)";
                s += out + v + ";\n";
                break;
            }
            case TexCoords::Sphere:
                // A normal facing the viewer, (0, 0, z), maps to the centre (0.5, 0.5); y is
                // negated so up in view space is up in the texture.
                s += out + (directionCoords(st) ? "vec3(0.5 * N.x + 0.5, -0.5 * N.y + 0.5, 0.0);\n"
                                                : "vec2(0.5 * N.x + 0.5, -0.5 * N.y + 0.5);\n");
                break;
            case TexCoords::CubeReflection:
            case TexCoords::CubeNormal:
            case TexCoords::CubePosition: {
                std::string v = st.coords == TexCoords::CubeNormal     ? "N"
                                : st.coords == TexCoords::CubePosition ? "P"
                                                                       : "(2.0 * dot(N, normalize(-P)) * N - normalize(-P))";
                // Only the 3 x 3 part of cubeMatrix turns the direction.
                if (st.flags & kStageMatrix) v = "(mat3(cubeMatrix) * " + v + ")";
                s += out + v + ";\n";
                break;
            }
        }
    }
    s += "}\n";
    return s;
}

std::string ProgramCache::fragmentSource(const ProgramKey& key) {
    const bool flat = key.flags & kKeyFlat;
    std::string s = "#version 330 core\n";
    s += kUniformBlock;
    s += flat ? "flat in vec4 vDiffuse;\n" : "in vec4 vDiffuse;\n";
    if (key.flags & kKeySpecular) s += flat ? "flat in vec3 vSpecular;\n" : "in vec3 vSpecular;\n";
    if (key.flags & kKeyFog) s += "in float vFogZ;\n";
    for (int i = 0; i < key.stages; ++i) {
        const bool cube = key.stage[static_cast<std::size_t>(i)].flags & kStageCube;
        s += "in " + texCoordType(key, i) + " vTex" + num(i) + ";\n";
        s += std::string("uniform ") + (cube ? "samplerCube" : "sampler2D") + " tex" + num(i) + ";\n";
    }
    s += "out vec4 fragColour;\nvoid main() {\n    vec4 c = vDiffuse;\n    vec4 t;\n";
    for (int i = 0; i < key.stages; ++i) {
        const StageKey& st = key.stage[static_cast<std::size_t>(i)];
        const std::string n = num(i);
        // Cube stages sample by direction; 2D stages take .xy, dropping a padded third coordinate.
        s += (st.flags & kStageCube) ? "    t = texture(tex" + n + ", vTex" + n + ");\n"
                                     : "    t = texture(tex" + n + ", vTex" + n + ".xy);\n";
        const std::string alpha = (st.flags & kStageTextureAlpha) ? "c.a * t.a" : "c.a";
        // Ops 1 blend by texture alpha, 2 modulate, 3 add, 5 modulate twice, 6 replace; 4 writes
        // the dot-3 result to all four channels, alpha included, and any other op leaves c alone.
        // Alpha is multiplied by the texture's only with kStageTextureAlpha.
        switch (st.op) {
            case 1: s += "    c = vec4(mix(c.rgb, t.rgb, t.a), " + alpha + ");\n"; break;
            case 2: s += "    c = vec4(c.rgb * t.rgb, " + alpha + ");\n"; break;
            case 3: s += "    c = vec4(c.rgb + t.rgb, " + alpha + ");\n"; break;
            case 4: s += "    c = vec4(4.0 * dot(t.rgb - 0.5, c.rgb - 0.5));\n"; break;
            case 5: s += "    c = vec4(2.0 * c.rgb * t.rgb, " + alpha + ");\n"; break;
            case 6: s += "    c = t;\n"; break;
            default: break;
        }
        // Clamping after each stage keeps every later stage's input within 0-1: an add reaching
        // 1.4 becomes 1 before the next multiply.
        s += "    c = clamp(c, 0.0, 1.0);\n";
    }
    if (key.flags & kKeySpecular) s += "    c.rgb = min(c.rgb + vSpecular, 1.0);\n";
    if (key.flags & kKeyFog)
        s += "    c.rgb = mix(fogColour.rgb, c.rgb, clamp((fogParams.y - vFogZ) / (fogParams.y - fogParams.x), 0.0, 1.0));\n";
    // Alpha rounded to 0-255 must be strictly above the reference in fogParams.z: alpha 0.5 gives
    // 128, which a reference of 128 discards.
    if (key.flags & kKeyAlphaTest) s += "    if (!(floor(c.a * 255.0 + 0.5) > fogParams.z)) discard;\n";
    // The target keeps a 32-bit canvas's byte order: blue, green, red, alpha.
    s += "    fragColour = c.bgra;\n}\n";
    return s;
}

unsigned ProgramCache::build(const ProgramKey& key) {
    // Counted before compiling, so failed builds count too; a failed build returns 0, which get()
    // caches like any program.
    ++compilations_;
    const unsigned program = buildProgram(vertexSource(key).c_str(), fragmentSource(key).c_str());
    if (!program) return 0;
    const GLuint block = glGetUniformBlockIndex(program, "Frame");
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, 0);
    glUseProgram(program);
    // Setting sampler uniforms needs the program current, hence glUseProgram above; stage i
    // samples texture unit i.
    for (int i = 0; i < key.stages; ++i) glUniform1i(glGetUniformLocation(program, ("tex" + num(i)).c_str()), i);
    return program;
}

unsigned ProgramCache::get(const ProgramKey& key, GlState& gl) {
    // A hit returns the cached name with no GL calls.
    const auto it = programs_.find(key);
    if (it != programs_.end()) return it->second;
    const unsigned program = build(key);
    gl.programChangedBehindCache();  // build() made it current
    programs_.emplace(key, program);
    return program;
}

void ProgramCache::release(GlState& gl) {
    // Each name is dropped from the state cache before deletion; cached zeros from failed builds
    // are skipped.
    for (auto& [key, program] : programs_) {
        gl.forgetProgram(program);
        if (program) glDeleteProgram(program);
    }
    programs_.clear();
}

ProgramCache::~ProgramCache() = default;

}  // namespace trelm
