// The game's records, with the fields in the order the game declares them.
// Entities and textures are the runtime's handles (0: none).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kamiro {

struct tvector {
    float x = 0, y = 0, z = 0;
};

// A rectangle on the ground (corners in any order) where no target marble
// is placed, and the scene it belongs to.
struct tarea {
    int x1 = 0, z1 = 0, x2 = 0, z2 = 0;
    int scene = 0;
};

struct tconfig {
    int width = 0, height = 0, depth = 0;
    int windowed = 0;
    int language = 0;
    int antialias = 0;
    int detaillevel = 0;
    int numtextures = 0;
    int scenecount = 0;
    int gamestart = 0;
    int randomballs = 0;
    float musicvol = 0, soundvol = 0;
    int gamemode = 0;
    int langcount = 0;
    int anisotropic = 0;
    int tutorial = 0;
    std::string name1;
    int balltexture1 = 0;
    std::string name2;
    int balltexture2 = 0;
    std::string name3;
    int balltexture3 = 0;
    std::string name4;
    int balltexture4 = 0;
    int ai1 = 0, ai2 = 0, ai3 = 0, ai4 = 0;
    int play1 = 0, play2 = 0, play3 = 0, play4 = 0;
};

struct tscene {
    std::string name;
    float friction = 0;
    tvector startpos, circlepos, ambient;
    std::string meshfile;
    tvector meshpos;
    std::string floorfile;
    tvector floorpos;
    std::string terraintexture, floorlightmap, skyboxfile;
    tvector skyboxpos;
    std::string skytexture;
    tvector lightpos;
    int areacount = 0;
    std::array<tarea, 31> areas{};  // 1..areacount
    float initangle = 0;
    std::string music;
    int mark = 0;
    int lens = 0;
    tvector sunpos;
    std::array<tvector, 4> circles{};  // 1..3
};

// A player's turn state (`tplayerball::state`). The values travel in network
// messages, so they stay as they are.
enum TurnState : int {
    TurnOff = -1,     // off the field
    TurnAiming = 0,
    TurnPower = 1,    // choosing the shot's power
    TurnRolling = 2,  // rolling after its own shot
    TurnIdle = 3,     // on the field and idle (it may still roll when struck)
};

// A player's marble and what the turn needs of it.
struct tplayerball {
    int mesh = 0;
    int pivot = 0;
    float vx = 0, vy = 0, vz = 0;
    int aim = 0;
    int texture = 0;
    int state = TurnOff;  // a TurnState
    int shadow = 0;
    int hit = 0;
    int score = 0;
    std::string name;
    int selring = 0;
    int ai = 0;
    int hastarget = 0;
    int turndir = 0;
    int local = 1;
    int netid = 0;
    int ready = 0;
    int disconnected = 0;
    // The machine id the player left with; a table from the host with
    // another id for it says it came back. On the host, `comingback` marks
    // one that asked back and plays again from the next table sent.
    int leftid = 0;
    int comingback = 0;
    int papao = 0;
    int spare = 0;
    int nextring = 1;
    int plays = 0;
    // Variant 2: the player's turns that ended short of its next ring, one
    // after the other (a computer player then tries its power first).
    int missedrings = 0;
};

// A target marble on the field.
struct tcircle {
    float x = 0, y = 0, z = 0;
    float vx = 0, vy = 0, vz = 0;
    float radius = 20;
    float mass = 50;
    int mesh = 0, meshmid = 0, meshlow = 0;
    int shadow = 0;
    int inplay = 0;
    int hit = 0;
    float spare = 0;
    int texture = 0;
    int lod = 0;
};

// An open game on the internet list.
struct tserver {
    std::string name, address;
    int haspass = 0;
};

}  // namespace kamiro
