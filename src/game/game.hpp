// The game's state: what the game keeps in global variables, in one place,
// with the globals' own names. Every concern of the game (settings, scene
// set-up, the rules, the computer players, the effects, the display, the
// frame loop) reads and writes it through game().
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "records.hpp"

namespace kamiro {

inline constexpr int kMaxPlayers = 4;

// What this machine is in the match (`Game::gametype`).
enum GameType : int { LocalGame = 0, HostedGame = 1, JoinedGame = 2 };

// The rule variant (`Game::gamemode`, the settings' gameMode); 0 plays as 1.
// The values travel in network messages and the demo's report.
enum Variant : int {
    VariantKnock = 1,  // knock the target marbles
    VariantRings = 2,  // pass the three rings, then hunt
    VariantPush = 3,   // push target marbles into the ring
};

struct Game {
    // ---- flow (start values of the game's first block) ----
    int gametype = LocalGame;  // a GameType
    int gamemode = VariantRings;  // a Variant (or 0, played as 1)
    int maxplayers = 4;
    int curplayer = 1;
    int curstage = 1;
    int exitgame = 0;
    int gameover = 0;
    int gameended = 0;
    int nomoreballs = 0;
    int terminoujogada = 0;
    int getfirst = 0, showfirst = 0, showtecos = 0;
    int frametimer = 0;
    int frametime = 0;
    int listed = 1;
    std::string gamename = "KAMIRO VESTA";
    std::string servername = "Kamiro Vesta";
    std::string serverip = "127.0.0.1";
    std::string gamepass;
    std::string onlineserver;
    int servercount = 0;
    std::vector<tserver> serverlist;  // the last list of open games: 1..servercount (index 0 unused)
    int wframe = 0;
    int aalias = 1;
    float zoffset = 1.0f;
    int lastshot = 0;
    int aimode = 2;
    float lastrotation = -1000.0f;
    int circlecolor = 255;
    int circledir = -1;
    int doubleshotpower = 0;
    int firstrotation = 1;
    float minshotpower = 0.025f;
    int balltexture = 28;
    int ballmode = 0;
    int tecos = 0;
    std::string tecomsg;
    int showmousemessage = 1;
    int anistropicallowed = 1;
    std::string inipath, appdir;  // the settings' folder; the data folder (both end with a separator)
    std::string shotsdir;         // where screenshots go
    int detaillevel = 0;
    int soundoff = 0;
    int hwnd = 0;
    int fullscreen = 0;  // the Windowed setting the graphics were opened with
    int resetgame = 0;   // the video options changed: the graphics restart before the title
    int orderdrawn = 0;  // the order table shows an order drawn at random, not a contest
    int netstart = 0;    // a network game's order contest switch, as its host set it

    // ---- settings, scenes and texts ----
    tconfig config;
    std::vector<tscene> scenes;     // 1..SceneCount (index 0 unused)
    std::vector<std::string> pmsg;  // 1..MsgCount (index 0 unused)
    int curlanguage = 2;
    std::vector<int> balltexs;      // 1..NumTextures (index 0 unused), -1 until loaded: see balltexture

    // ---- players and target marbles ----
    // Slots 1..4 refer to records that the slot swaps of a local game and
    // the order of play exchange; the records live in `playerRecords`.
    std::array<tplayerball*, kMaxPlayers + 1> players{};
    std::array<tplayerball*, kMaxPlayers + 1> netplayers{};
    std::vector<std::unique_ptr<tplayerball>> playerRecords;
    std::array<int, kMaxPlayers + 1> isai{};
    std::array<tplayerball*, kMaxPlayers + 1> placar{};
    std::vector<std::unique_ptr<tcircle>> circles;  // the target marbles, in list order

    // ---- the rules (Part of the turn) ----
    float shotpower = 0;
    float friction = 0;
    int removeubolas = 0;

    // ---- the scene on the field ----
    int camera = 0;
    int scene = 0, scenefloor = 0, skybox = 0, light = 0;
    int terraintex = 0, floorlm = 0, skytex = 0;
    int levelmusic = 0, chan = 0;
    int marca_no_chao = 0, marca_no_chao2 = 0, smarca = 0, smarca2 = 0, marca = 0, marca2 = 0;
    int tmarca = 0, flame = 0, curcircle = 0;
    std::array<int, 4> ecircles{}, emarca{};  // 1..3
    int powerbar = 0, arrowspr = 0;
    int t1 = 0;  // the marbles' sphere map
    int haswater = 0, wtext = 0;
    float wrot = 0;

    // ---- sounds ----
    int b2bcolweak = 0, b2bcolmedium = 0, b2bcolstrong = 0;
    int b2scolweak = 0, b2scolmedium = 0, b2scolstrong = 0;
    std::array<int, 3> bexplo{};  // 1..2
    int menuclick = 0, keyclick = 0, menuback = 0, papao = 0, circle = 0, inside = 0, throwsound = 0;

    // ---- effects shared with the rules ----
    int flare1 = 0, flare2 = 0;
    int lensf = 0;  // the scene's lens flare (a handle of the effects), 0 for none
    int camstopped = 0;
    int camera_fading = 0;

    // ---- computer players ----
    float pivotdist = 0;
    int found_ball = 0;
    int t2 = 0;
    int tpivot = 0, tpivot_created = 0;
    float yaw = 0;
    tvector p1, p2, op1, op2;
    int plannedframe = -1;  // the power bar's frame a trial found for this shot (-1: the distance table's)

    // ---- the record of the match (the demo reports it) ----
    struct Turn {
        std::string player;
        int hits = 0;
        int score = 0;  // the shooter's, after the turn
    };
    std::vector<Turn> turnlog;
    // The ring variant: turns in a row whose shot, chosen the usual way (not
    // by trials), won no marble; a shot chosen by trials leaves the count.
    int choicefails = 0;
    int plannedshot = 0;  // the turn's shot was chosen by trials
    long long frames = 0;

    // ---- the in-match display ----
    int gamefont = 0, gamefont2 = 0, msgfont = 0;  // bitmap fonts (handles of the display)
    // The console: lines 0..conmaxlinhas-1, the visible ones end before `constart`.
    static constexpr int conmaxlinhas = 20;
    std::array<std::string, conmaxlinhas> conmessages{};
    int connumlinhas = 4;
    int constart = 20;
    float conscale = 1;
    int confontheight = 16, conwidth = 629;
    int convisible = 0, coninput = 0;
    std::string context;  // the line being typed

    // ---- network play ----
    int machineid = 0;    // this machine's player in the session
    int numballs = 0;     // the target marbles' count as the host set it
    int menuconsole = 0;  // menu frames draw the console and take its keys (the waiting room)
    int autopilot = 0;    // this machine's player is played by the computer-player logic
    int syncedinplay = -1;  // target marbles in play after the last synchronisation (-1: none yet)
};

Game& game();
// The language's message `n` ("" when the language lacks it).
const std::string& pmsgtext(int n);

}  // namespace kamiro
