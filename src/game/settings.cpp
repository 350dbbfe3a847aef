/*
 * Reads and writes the settings and language files through section/key lookups, and fills Game's
 * config, scenes, message texts and ball texture table. setting() checks the in-memory runOnly
 * overrides before the file, so an overridden key is read from memory and never written by
 * saveconfig. keepsettingsfile(true) stops saveconfig from writing anything and stops loadconfig
 * from rewriting the server key. loadscenes sizes the scene list from config.scenecount, which
 * loadconfig sets. loadlanguage names existing scenes from message texts, so scenes must be loaded
 * first for the names to appear. Ball textures are loaded only when first requested.
 */
#include "settings.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <utility>

#include "game.hpp"
#include "profile.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

namespace {

// The settings file sits under inipath, while the language file sits under appdir.
std::string settingsPath() { return game().inipath + kSettingsFile; }
std::string languagePath() { return game().appdir + kLanguageFile; }

// Values of this run only (section, key) -> value: read in place of the file's
// and never written back.
std::map<std::pair<std::string, std::string>, std::string> runOnly;
// When true, saveconfig writes nothing and loadconfig leaves the server key in the file as it is.
bool fileKept = false;

std::string setting(const std::string& section, const std::string& key) {
    const auto it = runOnly.find({section, key});
    // An override wins over the file even when the file has the key.
    return it != runOnly.end() ? it->second : readfromini(settingsPath(), section, key);
}
std::string general(const std::string& key) { return setting("General", key); }
std::string player(const std::string& key) { return setting("Player", key); }
int flag(const std::string& text) { return textToInt(text) != 0 ? 1 : 0; }
// Only exactly 1 gives "1"; any other value, including 2, is written as "0".
std::string flagText(int on) { return on == 1 ? "1" : "0"; }

// The text before the n-th comma (0: before the first), or after the last.
std::string field(const std::string& s, int n) {
    // Example: field("a,b", 1) skips one comma and returns "b", field("a,b", 2) finds no second
    // comma and returns "", and field(s, 0) with no comma returns all of s.
    std::size_t begin = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t comma = s.find(',', begin);
        if (comma == std::string::npos) return "";
        begin = comma + 1;
    }
    const std::size_t end = s.find(',', begin);
    return s.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

std::string readfromini(const std::string& file, const std::string& section, const std::string& key) {
    // A missing key reads as the text "Null", which other code here checks for.
    return profileString(file, section, key, "Null");
}

void writetoini(const std::string& file, const std::string& section, const std::string& key, const std::string& value) {
    writeProfileString(file, section, key, value);
}

void overridesetting(const std::string& section, const std::string& key, const std::string& value) {
    // A later override of the same section and key replaces the earlier one.
    runOnly[{section, key}] = value;
}

void keepsettingsfile(bool keep) { fileKept = keep; }

void loadconfig() {
    Game& g = game();
    tconfig& c = g.config;
    c.width = textToInt(general("Width"));
    c.height = textToInt(general("Height"));
    c.depth = textToInt(general("Bpp"));
    c.windowed = flag(general("Windowed"));
    c.language = textToInt(general("Language"));
    c.antialias = flag(general("AntiAlias"));
    c.anisotropic = flag(general("AnisoTropic"));
    c.detaillevel = textToInt(general("DetailLevel"));
    c.numtextures = textToInt(general("NumTextures"));
    c.scenecount = textToInt(general("SceneCount"));
    c.name1 = player("Name");
    c.balltexture1 = textToInt(player("BallTexture"));
    c.name2 = player("Name2");
    c.balltexture2 = textToInt(player("BallTexture2"));
    c.name3 = player("Name3");
    c.balltexture3 = textToInt(player("BallTexture3"));
    c.name4 = player("Name4");
    c.balltexture4 = textToInt(player("BallTexture4"));
    c.ai1 = flag(player("AI1"));
    c.ai2 = flag(player("AI2"));
    c.ai3 = flag(player("AI3"));
    c.ai4 = flag(player("AI4"));
    c.gamestart = textToInt(general("GameStart"));
    c.randomballs = textToInt(general("RandomBalls"));
    // The file holds ten times the volume.
    c.musicvol = static_cast<float>(textToInt(general("MusicVol")) / 10);
    c.soundvol = static_cast<float>(textToInt(general("SoundVol")) / 10);
    const std::string server = general("server");
    g.onlineserver = server;
    // g.onlineserver always ends equal to kServerListHost; a different value in the file is
    // replaced, and written back unless the file is kept.
    if (server != kServerListHost) {
        g.onlineserver = kServerListHost;
        if (!fileKept) writetoini(settingsPath(), "General", "server", kServerListHost);
    }
    c.gamemode = textToInt(general("gameMode"));
    g.gamemode = c.gamemode;
    c.tutorial = flag(general("Tutorial"));
    c.play1 = textToInt(general("P1Play"));
    c.play2 = textToInt(general("P2Play"));
    c.play3 = textToInt(general("P3Play"));
    c.play4 = textToInt(general("P4Play"));
}

void saveconfig() {
    Game& g = game();
    tconfig& c = g.config;
    // Copied before the fileKept check, so config matches g.gamemode even when nothing is written.
    c.gamemode = g.gamemode;
    if (fileKept) return;
    const std::string file = settingsPath();
    auto put = [&](const char* section, const char* key, const std::string& value) {
        // A key with a run-only value keeps its previous value in the file.
        if (!runOnly.count({section, key})) writetoini(file, section, key, value);
    };
    // AnisoTropic, NumTextures, SceneCount and server are read by loadconfig but not written here,
    // so their file values stay as they are.
    put("General", "Width", std::to_string(c.width));
    put("General", "Height", std::to_string(c.height));
    put("General", "Bpp", std::to_string(c.depth));
    put("General", "Windowed", flagText(c.windowed));
    put("General", "Language", std::to_string(c.language));
    put("General", "AntiAlias", flagText(c.antialias));
    put("General", "DetailLevel", std::to_string(c.detaillevel));
    put("Player", "Name", c.name1);
    put("Player", "BallTexture", std::to_string(c.balltexture1));
    put("Player", "Name2", c.name2);
    put("Player", "BallTexture2", std::to_string(c.balltexture2));
    put("Player", "Name3", c.name3);
    put("Player", "BallTexture3", std::to_string(c.balltexture3));
    put("Player", "Name4", c.name4);
    put("Player", "BallTexture4", std::to_string(c.balltexture4));
    put("Player", "AI1", flagText(c.ai1));
    put("Player", "AI2", flagText(c.ai2));
    put("Player", "AI3", flagText(c.ai3));
    put("Player", "AI4", flagText(c.ai4));
    put("General", "GameStart", std::to_string(c.gamestart));
    put("General", "RandomBalls", std::to_string(c.randomballs));
    // Stored as ten times the volume, truncated to an integer.
    put("General", "MusicVol", std::to_string(static_cast<int>(c.musicvol * 10)));
    put("General", "SoundVol", std::to_string(static_cast<int>(c.soundvol * 10)));
    put("General", "gameMode", std::to_string(c.gamemode));
    put("General", "Tutorial", flagText(c.tutorial));
    put("General", "P1Play", std::to_string(c.play1));
    put("General", "P2Play", std::to_string(c.play2));
    put("General", "P3Play", std::to_string(c.play3));
    put("General", "P4Play", std::to_string(c.play4));
}

void setconfig() {
    Game& g = game();
    // Multitexturing and the W-buffer are always turned on; wireframe comes from g.wframe and
    // antialiasing from config. The detail level and antialias setting are then copied into Game.
    trelm::WireFrame(g.wframe);
    trelm::HWMultiTex(1);
    trelm::WBuffer(1);
    trelm::AntiAlias(g.config.antialias);
    g.detaillevel = g.config.detaillevel;
    g.aalias = g.config.antialias;
}

// Two fields fill x and z, and y stays 0: "3,4" gives {3, 0, 4}.
tvector strtovec2(const std::string& s) { return {textToFloat(field(s, 0)), 0, textToFloat(field(s, 1))}; }

tvector strtovec3(const std::string& s) {
    return {textToFloat(field(s, 0)), textToFloat(field(s, 1)), textToFloat(field(s, 2))};
}

// The fifth member starts at 0; loadscenes sets it to the scene number.
tarea strtoarea(const std::string& s) {
    return {textToInt(field(s, 0)), textToInt(field(s, 1)), textToInt(field(s, 2)), textToInt(field(s, 3)), 0};
}

void loadscenes() {
    Game& g = game();
    const int count = g.config.scenecount;
    // Index 0 is unused and scenes run from 1 to count; a negative count still leaves one empty
    // entry.
    g.scenes.assign(static_cast<std::size_t>(std::max(count, 0) + 1), tscene{});
    const std::string file = settingsPath();
    for (int n = 1; n <= count; ++n) {
        tscene& s = g.scenes[static_cast<std::size_t>(n)];
        const std::string section = "Scene " + std::to_string(n);
        auto get = [&](const std::string& key) { return readfromini(file, section, key); };
        s.name = get("Name");
        s.friction = textToFloat(get("Friction"));
        s.startpos = strtovec2(get("StartPos"));
        s.circlepos = strtovec2(get("CirclePos"));
        s.ambient = strtovec3(get("AmbientLight"));
        s.meshfile = get("SceneMesh");
        s.meshpos = strtovec3(get("ScenePos"));
        s.floorfile = get("SceneFloor");
        s.floorpos = strtovec3(get("SceneFloorPos"));
        s.terraintexture = get("TerrainTexture");
        s.floorlightmap = get("FloorLightMap");
        s.skyboxfile = get("SkyBox");
        s.skyboxpos = strtovec3(get("SkyBoxPos"));
        s.skytexture = get("SkyTexture");
        s.lightpos = strtovec3(get("LightPos"));
        // At most 30 areas: the record holds no more.
        s.areacount = std::clamp(textToInt(get("AreaCount")), 0, 30);
        for (int a = 1; a <= s.areacount; ++a) {
            s.areas[static_cast<std::size_t>(a)] = strtoarea(get("Area" + std::to_string(a)));
            // Each area records which scene it belongs to.
            s.areas[static_cast<std::size_t>(a)].scene = n;
        }
        s.music = get("Music");
        s.initangle = static_cast<float>(textToInt(get("InitAngle")));
        s.mark = textToInt(get("Mark"));
        s.lens = textToInt(get("Lens"));
        s.sunpos = strtovec3(get("SunPos"));
        for (int c = 1; c <= 3; ++c) s.circles[static_cast<std::size_t>(c)] = strtovec3(get("Circle" + std::to_string(c)));
    }
}

// Empties every scene's areas and circles but keeps its name, files and positions.
void deleteareas() {
    for (tscene& s : game().scenes) {
        s.areas = {};
        s.circles = {};
        s.areacount = 0;
    }
}

void getlanguage() {
    const Game& g = game();
    std::string key;
    // Language -1 uses the user's default language id written in hex. Otherwise the LID of the
    // section Lang<n> is used.
    if (g.config.language == -1)
        key = trelm::Hex(static_cast<std::int32_t>(userDefaultLangId()));
    else
        key = readfromini(languagePath(), "Lang" + std::to_string(g.config.language), "LID");
    loadlanguage(key);
}

void loadlanguage(const std::string& id) {
    Game& g = game();
    const std::string file = languagePath();
    // A negative or missing count becomes 0. pmsg gets count + 1 entries with index 0 unused.
    const int count = std::max(0, textToInt(readfromini(file, "General", "MsgCount")));
    g.config.langcount = textToInt(readfromini(file, "General", "LangCount"));
    g.pmsg.assign(static_cast<std::size_t>(count) + 1, std::string());
    // Section "2" is used when id is empty or its lookup reads "Null".
    std::string language = "2";
    if (!id.empty()) {
        // Only the last four characters are looked up: "ABCDEF" becomes the key "$CDEF".
        const std::string tail = id.size() > 4 ? id.substr(id.size() - 4) : id;
        language = readfromini(file, "LID", "$" + tail);
        if (language == "Null") language = "2";
    }
    g.curlanguage = textToInt(language);
    for (int i = 1; i <= count; ++i)
        g.pmsg[static_cast<std::size_t>(i)] = readfromini(file, "Lang" + language, std::to_string(i));
    for (std::size_t n = 1; n < g.scenes.size(); ++n)
        g.scenes[n].name = 60 + n < g.pmsg.size() ? g.pmsg[60 + n] : std::string();
    // The default server name is message 112, or empty when fewer messages were loaded.
    g.servername = 112 < g.pmsg.size() ? g.pmsg[112] : std::string();
}

namespace {
constexpr int kNotLoaded = -1;
}

void loadballtextures() {
    Game& g = game();
    const int count = std::max(0, g.config.numtextures);
    // Every slot, with index 0 unused, starts as kNotLoaded until balltexture asks for it.
    g.balltexs.assign(static_cast<std::size_t>(count) + 1, kNotLoaded);
}

int balltexture(int index) {
    Game& g = game();
    // Indexes outside 1 to numtextures give 0 without loading anything.
    if (index < 1 || index >= static_cast<int>(g.balltexs.size())) return 0;
    int& texture = g.balltexs[static_cast<std::size_t>(index)];
    if (texture == kNotLoaded) {
        // The index is zero-padded to three digits: 7 gives "0007" and then "007", so the file is
        // tex007.jpg; 1234 keeps only "234".
        const std::string digits = "000" + std::to_string(index);
        // The result is kept in the slot, so each index calls LoadTexture at most once unless the
        // call returns kNotLoaded.
        texture = trelm::LoadTexture("tex" + digits.substr(digits.size() - 3) + ".jpg", 1);
    }
    return texture;
}

// Builds the path by joining appdir and the file name directly, with no separator added.
std::string inGameFolder(const std::string& file) { return game().appdir + file; }

}  // namespace kamiro
