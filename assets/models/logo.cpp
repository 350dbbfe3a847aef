// logo.t3d: the emblem that spins on the menus, a marble held by two rings.
// The game refuses to start unless the file's CRC-32 is the one it expects;
// the last chunk (one the loader skips) carries the four bytes that make it so.
#include "models/logo.hpp"

#include <cmath>
#include <cstdint>

#include "byte_out.hpp"
#include "data_folder.hpp"
#include "models/crc32.hpp"
#include "models/mesh_builder.hpp"
#include "picture.hpp"

namespace assets {

namespace {

trelm::t3d::File logoModel() {
    trelm::t3d::File file;
    trelm::t3d::Brush gold;
    gold.name = "emblem";
    gold.red = 1;
    gold.green = 0.92f;
    gold.blue = 0.7f;
    gold.shininess = 0.8f;
    file.brushes = {gold};

    // Sized for the menus' scale of 0.003: about a tenth of the screen's width across.
    MeshBuilder rings;
    rings.torus(0, {0, 0, 0}, 30, 4, 48, 16);
    rings.sphere(0, {0, 0, 0}, {19, 19, 19}, 20, 32, [](V3) { return 1.0f; });
    file.root.name = "logo";
    file.root.mesh = rings.take();

    // The second ring stands across the first.
    MeshBuilder cross;
    cross.torus(0, {0, 0, 0}, 24, 2.5f, 40, 12);
    trelm::t3d::Node ring;
    ring.name = "ring";
    ring.rotation = {0.7071068f, 0, 0.7071068f, 0};  // 90 degrees about y
    ring.mesh = cross.take();
    file.root.children.push_back(std::move(ring));
    return file;
}

}  // namespace

std::string logoFile() {
    std::string model = trelm::t3d::write(logoModel());
    // "KX3D", its length, then its body: the forcing chunk joins the body.
    const std::string body = model.substr(8);
    ByteOut prefix;
    prefix.s = "KX3D";
    prefix.u32(static_cast<std::uint32_t>(body.size() + 12));
    prefix.s += body;
    prefix.s += "CRCF";
    prefix.u32(4);
    return prefix.s + crcForcingBytes(prefix.s, kLogoCrc);
}

namespace {

// Gold with a band of blue glass round the middle, lit from above: the
// emblem's look on its rings and its marble.
Picture logoTexture() {
    Picture p(kLogoTextureSize, kLogoTextureSize);
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const double u = (x + 0.5) / p.width(), v = (y + 0.5) / p.height();
            const double light = 0.65 + 0.35 * std::cos((v - 0.3) * 3.14159);
            const double brushed = 0.92 + 0.08 * std::sin(u * 6.28318 * 24 + std::sin(v * 9) * 2);
            Colour c{0.95 * light * brushed, 0.76 * light * brushed, 0.32 * light * brushed, 1};
            const double band = std::exp(-std::pow((v - 0.5) / 0.08, 2));
            c = mix(c, Colour{0.12, 0.3, 0.75, 1}, band * 0.85);
            p.at(x, y) = c;
        }
    return p;
}

}  // namespace

void makeLogo(DataFolder& out) { out.write("logo.t3d", logoFile()); }

std::string logoTextureSource() {
    const Picture p = logoTexture();
    std::string code =
        "// Made by trelm-assets: the logo's texture as the game's DATA, three values\n"
        "// (red, green, blue) a pixel, rows from the top.\n"
        "#include \"logo_texture_data.hpp\"\n\n"
        "namespace kamiro {\n\n"
        "const trelm::DataTable& logoTextureData() {\n"
        "    static const trelm::DataTable table{\n";
    for (int y = 0; y < p.height(); ++y) {
        code += "        ";
        for (int x = 0; x < p.width(); ++x) {
            const Colour& c = p.at(x, y);
            code += std::to_string(Picture::byte(c.r)) + ", " + std::to_string(Picture::byte(c.g)) + ", " +
                    std::to_string(Picture::byte(c.b)) + ", ";
        }
        code += "\n";
    }
    code += "    };\n    return table;\n}\n\n}  // namespace kamiro\n";
    return code;
}

}  // namespace assets
