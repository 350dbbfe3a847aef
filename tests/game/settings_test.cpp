// The settings and language files as the game reads and writes them.
#include <string>

#include "game_test_support.hpp"
#include "settings.hpp"

namespace kamiro {
namespace {

using test::GameFolder;
using test::inGame;

// Lines end in CR LF. Several values are deliberately off the plain case: Windowed=5 and AI2=7 are
// flags, MusicVol=75 is not a multiple of ten, TerrainTexture is empty, server names another host,
// and Scene 2 has only a name.
const std::string kSettings =
    "[General]\r\nWidth=640\r\nHeight=480\r\nBpp=16\r\nWindowed=5\r\nLanguage=-1\r\nAntiAlias=0\r\n"
    "NumTextures=3\r\nSceneCount=2\r\nMusicVol=75\r\nSoundVol=40\r\nserver=elsewhere.example\r\ngameMode=3\r\n"
    "GameStart=0\r\nRandomBalls=25\r\nP1Play=1\r\nP2Play=0\r\n"
    "[Player]\r\nName=Ana\r\nBallTexture=2\r\nAI2=7\r\n"
    "[Scene 1]\r\nName=Garden\r\nFriction=0.985\r\nStartPos=100,-300\r\nCirclePos=0, 150\r\nAmbientLight=10,20,30\r\n"
    "AreaCount=2\r\nArea1=-50,200,50,100\r\nArea2=1,2,3,4\r\nCircle2=-420,0,330\r\nMusic=scene1.ogg\r\nTerrainTexture=\r\n"
    "[Scene 2]\r\nName=Beach\r\n";

// Reading and then writing the same file shows the loss in the volumes: MusicVol=75 reads as 7 by
// integer division and is written back as 7 times ten, so 70. The server entry in the file is not
// taken; the built-in host is both read and written.
TEST(Settings, NumbersFlagsAndVolumesReadAsTheGameReadsThem) {
    GameFolder folder;
    folder.write("mirk.ini", kSettings);
    inGame(folder, [] {
        loadconfig();
        const tconfig& c = game().config;
        EXPECT_EQ(c.width, 640);
        EXPECT_EQ(c.depth, 16);
        EXPECT_EQ(c.windowed, 1);  // any non-zero value
        EXPECT_EQ(c.antialias, 0);
        EXPECT_EQ(c.language, -1);
        EXPECT_EQ(c.musicvol, 7.0f);  // 75 / 10, integer division
        EXPECT_EQ(c.soundvol, 4.0f);
        EXPECT_EQ(c.gamemode, 3);
        EXPECT_EQ(game().gamemode, 3);
        EXPECT_EQ(c.randomballs, 25);
        EXPECT_EQ(c.name1, "Ana");
        EXPECT_EQ(c.balltexture1, 2);
        EXPECT_EQ(c.ai2, 1);
        EXPECT_EQ(c.ai3, 0);         // missing: "Null" reads as 0
        EXPECT_EQ(c.name3, "Null");  // a missing text stays "Null"
        EXPECT_EQ(c.play2, 0);
        EXPECT_EQ(game().onlineserver, kServerListHost);
        // This runs inside inGame, so the file read below holds what saveconfig produced.
        saveconfig();
    });
    const std::string written = folder.read("mirk.ini");
    EXPECT_NE(written.find("MusicVol=70"), std::string::npos);
    EXPECT_NE(written.find("server=" + kServerListHost), std::string::npos) << "the built-in host is written back";
    EXPECT_NE(written.find("Windowed=1"), std::string::npos);
}

// Scenes are counted from 1, so SceneCount=2 gives a vector of three. A scene that has only a name
// still gets an entry.
TEST(Settings, ScenesParseTheirVectorsAndAreas) {
    GameFolder folder;
    folder.write("mirk.ini", kSettings);
    inGame(folder, [] {
        loadconfig();
        loadscenes();
        ASSERT_EQ(game().scenes.size(), 3u);
        const tscene& s = game().scenes[1];
        EXPECT_EQ(s.name, "Garden");
        EXPECT_FLOAT_EQ(s.friction, 0.985f);
        // StartPos gives two numbers, which are taken as x and z; y stays 0.
        EXPECT_EQ(s.startpos.x, 100);
        EXPECT_EQ(s.startpos.y, 0);
        EXPECT_EQ(s.startpos.z, -300);
        EXPECT_EQ(s.circlepos.z, 150);
        EXPECT_EQ(s.ambient.y, 20);
        ASSERT_EQ(s.areacount, 2);
        // The four numbers of an area go to x1, z1, x2 and z2, in that order.
        EXPECT_EQ(s.areas[1].x1, -50);
        EXPECT_EQ(s.areas[1].z1, 200);
        EXPECT_EQ(s.areas[1].x2, 50);
        EXPECT_EQ(s.areas[1].z2, 100);
        EXPECT_EQ(s.areas[2].scene, 1);
        // A circle has three numbers, x, y and z; the 0 in the middle is y.
        EXPECT_EQ(s.circles[2].x, -420);
        EXPECT_EQ(s.circles[2].z, 330);
        EXPECT_EQ(s.terraintexture, "");     // empty: no terrain texture
        EXPECT_EQ(s.floorlightmap, "Null");  // missing
        const tscene& missing = game().scenes[2];
        EXPECT_EQ(missing.startpos.x, 0);  // missing vectors read as zero
        EXPECT_EQ(missing.areacount, 0);
    });
}

// Parsing takes the leading number and drops the rest. A space before it is skipped and a sign is
// kept. The integer stops at the point, so 0.985 gives 0 and +5.5 gives 5. Text with no number,
// Null or empty, gives 0.
TEST(Settings, TextToNumberFollowsTheLanguage) {
    struct Case {
        const char* text;
        int i;
        float f;
    };
    const Case cases[] = {{"12abc", 12, 12}, {"Null", 0, 0}, {"-7", -7, -7}, {" 3", 3, 3}, {"0.985", 0, 0.985f},
                          {"", 0, 0},        {"+5.5", 5, 5.5f}, {"-.5", 0, -0.5f}};
    for (const Case& c : cases) {
        EXPECT_EQ(textToInt(c.text), c.i) << c.text;
        EXPECT_FLOAT_EQ(textToFloat(c.text), c.f) << c.text;
    }
    const tvector v3 = strtovec3("1.5,-2,3");
    EXPECT_EQ(v3.x, 1.5f);
    EXPECT_EQ(v3.y, -2);
    EXPECT_EQ(v3.z, 3);
    // Spaces after the commas are allowed.
    const tarea a = strtoarea("-50, 200, 50, 100");
    EXPECT_EQ(a.z1, 200);
    EXPECT_EQ(a.x2, 50);
}

// Language=-1 asks for the system's language; this machine's is not listed, so language 2 is
// taken. Message 61 renames scene 1 and message 112 becomes the server name.
TEST(Language, AnUnknownSystemLanguageFallsBackToLanguageTwo) {
    GameFolder folder;
    folder.write("mirk.ini", "[General]\r\nLanguage=-1\r\nSceneCount=1\r\n[Scene 1]\r\nName=x\r\n");
    // No identifier of this machine is listed.
    folder.write("lang.ini",
                 "[General]\r\nMsgCount=112\r\nLangCount=2\r\n[LID]\r\n$FFFF=1\r\n"
                 "[Lang1]\r\nLID=0000FFFF\r\n61=Jardim\r\n112=Kamiro Vesta\r\n"
                 "[Lang2]\r\nLID=00000409\r\n1=Wait\r\n61=Garden\r\n112=Kamiro Vesta\r\n");
    inGame(folder, [] {
        loadconfig();
        loadscenes();
        getlanguage();
        EXPECT_EQ(game().curlanguage, 2);
        EXPECT_EQ(game().pmsg[1], "Wait");
        EXPECT_EQ(game().pmsg[2], "Null");  // a message the language lacks
        EXPECT_EQ(game().scenes[1].name, "Garden");
        EXPECT_EQ(game().servername, "Kamiro Vesta");
        EXPECT_EQ(game().config.langcount, 2);
        // A language chosen by number goes through its LID.
        game().config.language = 1;
        getlanguage();
        EXPECT_EQ(game().curlanguage, 1);
        // Switching languages renames the scene again, so the scene's name follows the language in
        // use.
        EXPECT_EQ(game().scenes[1].name, "Jardim");
    });
}

}  // namespace
}  // namespace kamiro
