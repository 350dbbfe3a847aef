// Programs that stand in for the fixed-function pipeline: one per combination
// of what changes the generated code (lights present, lighting and colour
// sources, shading, fog, alpha test, and per texture stage its blend,
// coordinate source, matrix and alpha rule), compiled on first need and kept.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>

namespace trelm {

class GlState;

// Texture coordinate sources of a stage.
enum class TexCoords : std::uint8_t { Uv0, Uv1, Sphere, CubeReflection, CubeNormal, CubePosition };

struct StageKey {
    std::uint8_t op = 0;  // layer blend 1-5; 6 takes the texture alone (extra passes); 0 unused
    TexCoords coords = TexCoords::Uv0;
    std::uint8_t flags = 0;  // kStage* bits
};

enum : std::uint8_t { kStageMatrix = 1, kStageCube = 2, kStageTextureAlpha = 4 };
enum : std::uint8_t {
    kKeyLighting = 1,
    kKeyVertexColour = 2,
    kKeyEmissiveVertexColour = 4,
    kKeyFlat = 8,
    kKeySpecular = 16,
    kKeyFog = 32,
    kKeyAlphaTest = 64,
    kKeyClip = 128,
};

struct ProgramKey {
    std::uint8_t lights = 0;      // lights 0 .. lights-1 are on
    std::uint8_t lightTypes = 0;  // bit t for each light type t present
    std::uint8_t flags = 0;       // kKey* bits
    std::uint8_t stages = 0;      // stages in use
    std::array<StageKey, 8> stage{};

    bool operator==(const ProgramKey& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};
static_assert(sizeof(ProgramKey) == 28);

struct ProgramKeyHash {
    std::size_t operator()(const ProgramKey& k) const {
        std::uint64_t h = 1469598103934665603ull;
        const auto* p = reinterpret_cast<const unsigned char*>(&k);
        for (std::size_t i = 0; i < sizeof k; ++i) h = (h ^ p[i]) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

// The uniform block every program reads (std140). Matrices are the row-vector
// matrices of the engine stored row by row, which GLSL reads as their
// transposes: M * v in the shader is v * M in the engine's terms.
struct FrameUniforms {
    float worldView[16];
    float projection[16];
    float normalMatrix[16];
    float cubeMatrix[16];
    float matDiffuse[4];
    float matAmbient[4];
    float matSpecular[4];  // rgb, power
    float matEmissive[4];
    float ambient[4];
    float fogColour[4];
    float fogParams[4];  // start, end, alpha reference (0-255), unused
    float lightPos[8][4];     // view space, w = type
    float lightDir[8][4];     // view space, w = range
    float lightColour[8][4];
    float lightAtten[8][4];   // a0, a1, a2, falloff
    float lightCone[8][4];    // cos(inner / 2), cos(outer / 2)
    float texRows[16][4];     // per stage: the u row, then the v row (m0, m3, m6), (m1, m4, m7)
    float clipPlane[4];       // view space; what lies on its negative side is not drawn
};

class ProgramCache {
public:
    ProgramCache() = default;
    ~ProgramCache();  // the context must be current
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // The program for `key` (0 when it does not compile: a fault of ours).
    unsigned get(const ProgramKey& key, GlState& gl);
    std::uint64_t compilations() const { return compilations_; }
    void release(GlState& gl);

    static std::string vertexSource(const ProgramKey& key);
    static std::string fragmentSource(const ProgramKey& key);

private:
    unsigned build(const ProgramKey& key);

    std::unordered_map<ProgramKey, unsigned, ProgramKeyHash> programs_;
    std::uint64_t compilations_ = 0;
};

}  // namespace trelm
