/*
 * Builds and tears down everything a match draws or plays: the sounds, the shared power bar and
 * aiming arrow, each player's marble, the level's scene, and the target marbles with three meshes
 * of detail each. initlevel sets a level up in a fixed order: loadlevel, then the players back at
 * the start, then randomizeballs, which needs the scene for its line picks and the players'
 * positions to keep clear of them, then the start-line decal. releaselevel undoes this while
 * curstage still names the same scene. Target entities sit at the marble's coordinates less its
 * radius, so a target at (x, y, z) has its meshes at (x-20, y-20, z-20). rendercircles, called
 * each frame, picks which target mesh shows.
 */
#include "scene_setup.hpp"

#include <cmath>
#include <string>

#include "effects/explosions.hpp"
#include "effects/lens_flare.hpp"
#include "frame_profile.hpp"
#include "game.hpp"
#include "numbers.hpp"
#include "settings.hpp"
#include "trelm/commands.hpp"

namespace kamiro {

using namespace trelm;

namespace {

// Draws that may be refused go on at most this often: a scene whose areas
// cover the field, or marble textures all taken by the players, must not
// hang the game.
constexpr int kMaxDraws = 1000;

// Any detail of 2 or more takes the high count and any below 1 takes the low one; with detail 1,
// createTargetMeshes builds spheres of 16, 12 and 4 segments.
int segmentsFor(int detail, int high, int middle, int low) { return detail >= 2 ? high : detail == 1 ? middle : low; }

// Slots 1 to 3 map to their own setting; every other slot, 0 included, falls to the fourth
// texture.
int configuredTexture(int slot) {
    const tconfig& c = game().config;
    switch (slot) {
    case 1: return c.balltexture1;
    case 2: return c.balltexture2;
    case 3: return c.balltexture3;
    default: return c.balltexture4;
    }
}

// A marble texture index that no player's configured marble uses.
int drawTargetTexture() {
    // Each draw rounds a uniform value over 1..numtextures with nearest and compares it with all
    // four configured slots.
    const int count = game().config.numtextures;
    int t = 1;
    for (int draw = 0; draw < kMaxDraws; ++draw) {
        t = nearest(Rnd(1, static_cast<float>(count)));
        bool taken = false;
        for (int slot = 1; slot <= 4; ++slot) taken = taken || t == configuredTexture(slot);
        if (!taken) return t;
    }
    // When every draw clashes with a player's texture, the last clashing draw is returned.
    return t;
}

// Layer 0 takes the marble texture and layer 1 the shared sphere map g.t1, which setupplayer
// loads; while g.t1 is zero only the base layer is applied. Only the full mesh has its normals
// rebuilt.
void textureMarble(int mesh, int texture, bool normals) {
    Game& g = game();
    const int tex = balltexture(texture);
    if (tex) EntityTexture(mesh, tex, 0, 0);
    if (g.t1) EntityTexture(mesh, g.t1, 0, 1);
    EntityShininess(mesh, 1);
    if (normals) UpdateNormals(mesh);
    if (tex) TextureBlend(tex, 1);
    if (g.t1) TextureBlend(g.t1, 1);
}

// Draws a fresh texture on every call and puts it on all three detail meshes, so a redraw in
// randomizeballs changes a target's look.
void applyTargetTexture(tcircle& c) {
    c.texture = drawTargetTexture();
    textureMarble(c.mesh, c.texture, true);
    textureMarble(c.meshmid, c.texture, false);
    textureMarble(c.meshlow, c.texture, false);
}

void createTargetMeshes(tcircle& c) {
    const int detail = game().detaillevel;
    // Three spheres per target: full, middle and low detail. rendercircles switches between them
    // by camera distance.
    c.mesh = CreateSphere(segmentsFor(detail, 20, 16, 12));
    c.meshmid = CreateSphere(segmentsFor(detail, 16, 12, 8));
    c.meshlow = CreateSphere(segmentsFor(detail, 6, 4, 4));
    for (int m : {c.mesh, c.meshmid, c.meshlow}) {
        HideEntity(m);
        // Scaling by 20 makes each sphere as large as the marble's radius of 20.
        ScaleEntity(m, 20, 20, 20);
    }
    // Only the full mesh gets a collision radius. The loop below gives all three the target type,
    // which initlevel sets to collide with the scene.
    EntityRadius(c.mesh, 20);
    for (int m : {c.mesh, c.meshmid, c.meshlow}) {
        PositionEntity(m, c.x - 20, c.y - 20, c.z - 20);
        EntityType(m, kTypeTarget);
    }
    const tplayerball* first = game().players[1];
    // Player 1's shadow is copied so targets share its texture and alpha; with no player 1 yet, a
    // bare untextured 30 by 30 sprite is used instead.
    c.shadow = first && first->shadow ? CopyEntity(first->shadow) : createspritefix(0, 0, 0, 30, 30);
    PositionEntity(c.shadow, c.x - 30, c.y - 39, c.z - 20);
    HideEntity(c.shadow);
}

void freeTargetEntities(tcircle& c) {
    // Each handle is zeroed after freeing, so a second call frees nothing and createTargetMeshes
    // can follow it without leaking.
    for (int* e : {&c.mesh, &c.meshmid, &c.meshlow, &c.shadow})
        if (*e) {
            FreeEntity(*e);
            *e = 0;
        }
}

// A quad lying on the ground from (x0, z0) to (x1, z1), as the decals are made.
int groundQuad(float x0, float z0, float x1, float z1) {
    const int mesh = CreateMesh();
    const int s = CreateSurface(mesh);
    // The UVs run 0 to 1 across the quad, so the whole texture is stretched once over it, whatever
    // its size.
    AddVertex(s, x0, 0, z0, 0, 0);
    AddVertex(s, x1, 0, z0, 1, 0);
    AddVertex(s, x0, 0, z1, 0, 1);
    AddVertex(s, x1, 0, z1, 1, 1);
    AddTriangle(s, 0, 1, 2);
    AddTriangle(s, 3, 2, 1);
    return mesh;
}

}  // namespace

// Indexes scenes by curstage. Only setupplayer checks the range first, so every other caller here
// needs curstage to name a loaded scene.
tscene& currentScene() { return game().scenes[static_cast<std::size_t>(game().curstage)]; }

void loadsounds() {
    Game& g = game();
    // Every handle loaded here must also appear in eachSound's list, or releasesounds and
    // setsoundvol will skip it.
    g.b2bcolweak = LoadSound("sounds\\B2BCol-Weak.wav");
    g.b2bcolmedium = LoadSound("sounds\\B2BCol-Medium.wav");
    g.b2bcolstrong = LoadSound("sounds\\B2BCol-Strong.wav");
    g.b2scolweak = LoadSound("sounds\\B2SCol-Weak.wav");
    g.b2scolmedium = LoadSound("sounds\\B2SCol-Medium.wav");
    g.b2scolstrong = LoadSound("sounds\\B2SCol-Strong.wav");
    g.bexplo[1] = LoadSound("sounds\\BExplo01.wav");
    g.bexplo[2] = LoadSound("sounds\\BExplo02.wav");
    g.menuclick = LoadSound("sounds\\menuclick.wav");
    g.keyclick = LoadSound("sounds\\keyclick.wav");
    g.menuback = LoadSound("sounds\\menuback.wav");
    g.papao = LoadSound("sounds\\papao.wav");
    g.circle = LoadSound("sounds\\circle.wav");
    g.inside = LoadSound("sounds\\inside.wav");
    g.throwsound = LoadSound("sounds\\throw.wav");
}

namespace {
template <typename F>
void eachSound(F f) {
    Game& g = game();
    for (int* s : {&g.b2bcolweak, &g.b2bcolmedium, &g.b2bcolstrong, &g.b2scolweak, &g.b2scolmedium, &g.b2scolstrong,
                   &g.bexplo[1], &g.bexplo[2], &g.menuclick, &g.keyclick, &g.menuback, &g.papao, &g.circle, &g.inside,
                   &g.throwsound})
        f(*s);
}
}  // namespace

void releasesounds() {
    eachSound([](int& s) {
        // Handles are zeroed even when the load failed, so a second release frees nothing.
        if (s) FreeSound(s);
        s = 0;
    });
}

void setsoundvol() {
    // The sound setting is divided by ten, so a setting of 10 gives a volume of 1.
    const float volume = game().config.soundvol / 10;
    eachSound([&](int& s) {
        if (s) SoundVolume(s, volume);
    });
}

// A quad in the XY plane centred on (x, y, z) with half-widths w and h, so w = h = 30 gives a 60
// by 60 sprite. The top-left corner takes UV (0, 0).
int createspritefix(float x, float y, float z, float w, float h) {
    const int mesh = CreateMesh();
    const int s = CreateSurface(mesh);
    AddVertex(s, x - w, y + h, z, 0, 0);
    AddVertex(s, x + w, y + h, z, 1, 0);
    AddVertex(s, x - w, y - h, z, 0, 1);
    AddVertex(s, x + w, y - h, z, 1, 1);
    AddTriangle(s, 0, 1, 2);
    AddTriangle(s, 2, 1, 3);
    return mesh;
}

int createspritefix2(float x, float y, float z, float w, float h) { return createspritefix(x, y, z, w, h); }

void loadcommonmeshes() {
    Game& g = game();
    g.powerbar = LoadAnimMesh("powerbar.3ds");
    if (g.powerbar) {
        const int texture = LoadTexture("powerbar.tga", 2);
        // The bar's parts are children 1 to 3, and child 3 takes the bar texture. Each index is
        // checked against the child count, so a model with fewer parts loads without an
        // out-of-range child.
        if (CountChildren(g.powerbar) > 0) {
            if (CountChildren(g.powerbar) >= 3 && texture) EntityTexture(GetChild(g.powerbar, 3), texture);
            for (int child : {3, 1, 2})
                if (child <= CountChildren(g.powerbar)) EntityOrder(GetChild(g.powerbar, child), -1);
        }
        ScaleEntity(g.powerbar, 0.8f, 0.5f, 1.0f);
        EntityColor(g.powerbar, 255, 255, 255);
        EntityFX(g.powerbar, 15);
        // Stays hidden until aiming shows it; initlevel starts its animation.
        HideEntity(g.powerbar);
    }
    // The arrow is a 40 by 40 sprite, drawn after the scene like the bar.
    g.arrowspr = createspritefix2(0, 0, 0, 20, 20);
    HideEntity(g.arrowspr);
    const int arrow = LoadTexture("arrow.tga", 50);
    if (arrow) EntityTexture(g.arrowspr, arrow);
    EntityOrder(g.arrowspr, -1);
}

void setupplayer(tplayerball& p, int slot) {
    Game& g = game();
    // The pivot carries the collision type and radius 20. The mesh and the aim pivot are its
    // children, so both move with it.
    p.pivot = CreatePivot();
    p.mesh = CreateSphere(segmentsFor(g.detaillevel, 20, 16, 12), p.pivot);
    p.aim = CreatePivot(p.pivot);
    EntityType(p.pivot, kTypePlayer);
    EntityRadius(p.pivot, 20);
    ScaleEntity(p.mesh, 20, 20, 20);
    ScaleEntity(p.aim, 21, 21, 21);
    // The height of 22 set here is kept; when the stage index is valid, x and z are replaced by
    // the scene's start position.
    MoveEntity(p.pivot, -50, 22, 0);
    EntityShininess(p.mesh, 1);
    if (g.curstage >= 1 && g.curstage < static_cast<int>(g.scenes.size())) {
        const tscene& s = currentScene();
        PositionEntity(p.pivot, s.startpos.x, EntityY(p.pivot), s.startpos.z);
    }
    const tconfig& c = g.config;
    switch (slot) {
    case 1: p.name = c.name1; break;
    case 2: p.name = c.name2; break;
    case 3: p.name = c.name3; break;
    default: p.name = c.name4; break;
    }
    p.texture = configuredTexture(slot);
    // Loaded on every player setup and stored in the shared g.t1, which textureMarble then uses
    // for the targets as well.
    g.t1 = LoadTexture("spheremap.png", 67);
    const int tex = balltexture(p.texture);
    if (tex) EntityTexture(p.mesh, tex, 0, 0);
    if (g.t1) EntityTexture(p.mesh, g.t1, 0, 1);
    UpdateNormals(p.mesh);
    if (tex) TextureBlend(tex, 1);
    if (g.t1) TextureBlend(g.t1, 1);
    p.shadow = createspritefix(0, 0, 0, 30, 30);
    EntityAlpha(p.shadow, 0.5f);
    const int shadowTexture = LoadTexture("Shadow.png", 3);
    if (shadowTexture) EntityTexture(p.shadow, shadowTexture);
    // The shadow and selection ring float 19 and 18 units above the pivot, turned flat by the 90
    // degree pitch.
    PositionEntity(p.shadow, EntityX(p.pivot), EntityY(p.pivot) + 19, EntityZ(p.pivot));
    RotateEntity(p.shadow, 90, 0, 0, 1);
    p.selring = createspritefix(0, 0, 0, 30, 30);
    const int ringTexture = LoadTexture("Select.tga", 3);
    if (ringTexture) EntityTexture(p.selring, ringTexture);
    PositionEntity(p.selring, EntityX(p.pivot), EntityY(p.pivot) + 18, EntityZ(p.pivot));
    RotateEntity(p.selring, 90, 0, 0, 1);
    HideEntity(p.selring);
    p.hit = 0;
    p.ai = 0;
    p.hastarget = 0;
    p.local = 1;
    p.papao = 0;
    // nextring starts at 1, the first of the three rings of variant 2.
    p.nextring = 1;
}

void loadlevel() {
    Game& g = game();
    const tscene& s = currentScene();
    // Light, scene, floor, sky and music all come from the current scene's record.
    g.light = CreateLight(2);
    MoveEntity(g.light, s.lightpos.x, s.lightpos.y, s.lightpos.z);
    g.scene = LoadMesh(s.meshfile);
    if (g.scene) {
        PositionEntity(g.scene, s.meshpos.x, s.meshpos.y, s.meshpos.z);
        EntityType(g.scene, kTypeScene);
        // Pick mode 2 makes the scene solid to LinePick, which inOpenField uses to refuse targets
        // behind walls.
        EntityPickMode(g.scene, 2, 1);
    }
    AmbientLight(s.ambient.x, s.ambient.y, s.ambient.z);
    g.scenefloor = LoadMesh(s.floorfile);
    if (g.scenefloor) PositionEntity(g.scenefloor, s.floorpos.x, s.floorpos.y, s.floorpos.z);
    if (!s.terraintexture.empty()) {
        // Without a terrain texture the handle is set to zero, so releaselevel does not free an
        // old one.
        g.terraintex = LoadTexture(s.terraintexture, 1);
        if (g.terraintex && g.scenefloor) {
            EntityTexture(g.scenefloor, g.terraintex, 0, 0);
            ScaleTexture(g.terraintex, 0.1f, 0.1f);
            TextureBlend(g.terraintex, 1);
        }
    } else {
        g.terraintex = 0;
    }
    // The lightmap goes on layer 1 over the terrain texture on layer 0, with blend mode 2.
    g.floorlm = LoadTexture(s.floorlightmap, 1);
    if (g.floorlm && g.scenefloor) {
        EntityTexture(g.scenefloor, g.floorlm, 0, 1);
        TextureBlend(g.floorlm, 2);
    }
    g.skybox = LoadMesh(s.skyboxfile);
    g.skytex = LoadTexture(s.skytexture, 1);
    if (g.skybox) {
        if (g.skytex) EntityTexture(g.skybox, g.skytex);
        // Placed relative to the camera, so the camera must exist before a level loads. Order 9999
        // draws the sky before everything else.
        PositionEntity(g.skybox, EntityX(g.camera) + s.skyboxpos.x, EntityY(g.camera) + s.skyboxpos.y,
                       EntityZ(g.camera) + s.skyboxpos.z);
        EntityOrder(g.skybox, 9999);
        EntityFX(g.skybox, 1);
    }
    g.friction = s.friction;
    // Looped here; initlevel then starts it on a channel at the music volume.
    g.levelmusic = LoadSound("music\\" + s.music);
    if (g.levelmusic) LoopSound(g.levelmusic);
}

void initlevel() {
    Game& g = game();
    frameProfile().sceneLoadBegins();
    loadlevel();
    for (int i = 1; i <= kMaxPlayers; ++i) {
        tplayerball* p = g.players[static_cast<std::size_t>(i)];
        if (!p) continue;
        // Players are hidden while the level is built; the current player's mesh is not shown
        // again here.
        HideEntity(p->mesh);
        HideEntity(p->shadow);
        HideEntity(p->selring);
    }
    const tscene& s = currentScene();
    if (s.lens) g.lensf = setuplensflare(g.camera, s.sunpos.x, s.sunpos.y, s.sunpos.z, 100, GraphicsWidth(), GraphicsHeight());
    // Targets collide with the scene, so a struck marble cannot roll through walls.
    Collisions(kTypeTarget, kTypeScene, 2, 1);
    if (g.powerbar) Animate(g.powerbar, 2, 8.0f, 0, 0);
    for (int i = 1; i <= kMaxPlayers; ++i) {
        tplayerball* p = g.players[static_cast<std::size_t>(i)];
        if (!p) continue;
        p->score = 0;
        p->state = TurnOff;
        // Players must be back at the start before randomizeballs, which keeps targets 40 units
        // away from each pivot.
        PositionEntity(p->pivot, s.startpos.x, 22, s.startpos.z);
        PositionEntity(p->shadow, EntityX(p->pivot), EntityY(p->pivot) + 19, EntityZ(p->pivot));
    }
    randomizeballs();
    createmark();
    // A temporary pivot at the origin gives every aim pivot a starting direction. It is freed once
    // all have been pointed.
    const int origin = CreatePivot();
    for (int i = 1; i <= kMaxPlayers; ++i) {
        tplayerball* p = g.players[static_cast<std::size_t>(i)];
        if (!p) continue;
        PointEntity(p->aim, origin);
        if (i != g.curplayer) {
            p->state = TurnOff;
            HideEntity(p->mesh);
        }
    }
    FreeEntity(origin);
    if (g.levelmusic) {
        g.chan = PlaySound(g.levelmusic);
        ChannelVolume(g.chan, g.config.musicvol / 10);
    }
    g.showtecos = 0;
    frameProfile().sceneLoadEnds();
}

// Scene meshes, textures, music, light and lens flare are freed, but targets and players are only
// hidden, so they can be reused by the next level.
void releaselevel() {
    Game& g = game();
    releasemark();
    for (int* e : {&g.scenefloor, &g.skybox, &g.scene})
        if (*e) {
            FreeEntity(*e);
            *e = 0;
        }
    for (int* t : {&g.terraintex, &g.floorlm, &g.skytex, &g.wtext})
        if (*t) {
            FreeTexture(*t);
            *t = 0;
        }
    g.haswater = 0;
    for (auto& c : g.circles)
        for (int e : {c->mesh, c->meshmid, c->meshlow, c->shadow})
            if (e) HideEntity(e);
    for (int i = 1; i <= kMaxPlayers; ++i) {
        tplayerball* p = g.players[static_cast<std::size_t>(i)];
        if (!p) continue;
        for (int e : {p->mesh, p->pivot, p->shadow, p->selring}) HideEntity(e);
    }
    if (g.levelmusic) FreeSound(g.levelmusic);
    g.levelmusic = 0;
    releaseexplosions();
    if (g.light) FreeEntity(g.light);
    g.light = 0;
    // Reads the lens flag from currentScene, so curstage must still name the level being released.
    if (currentScene().lens && g.lensf) releaselensflare(g.lensf);
    g.lensf = 0;
}

void createmark() {
    Game& g = game();
    const tscene& s = currentScene();
    // Scene mark 2 selects the glowing decals, drawn with blend 3 at half alpha; any other value
    // uses blend 2 at full alpha.
    const bool glow = s.mark == 2;
    g.marca = LoadTexture(glow ? "marca2.png" : "marca.bmp", 1);
    g.marca2 = LoadTexture(glow ? "circle2.png" : "circle.bmp", 1);
    // Four quads of the start line, each 50 by 50, in the ground plane.
    g.marca_no_chao = CreateMesh();
    g.smarca = CreateSurface(g.marca_no_chao);
    const float xs[] = {50, 0, -50, -100, -150};
    for (int q = 0; q < 4; ++q) {
        const int base = AddVertex(g.smarca, xs[q], 0, 25, 0, 0);
        AddVertex(g.smarca, xs[q + 1], 0, 25, 1, 0);
        AddVertex(g.smarca, xs[q], 0, -25, 0, 1);
        AddVertex(g.smarca, xs[q + 1], 0, -25, 1, 1);
        AddTriangle(g.smarca, base, base + 1, base + 2);
        AddTriangle(g.smarca, base + 3, base + 2, base + 1);
    }
    EntityFX(g.marca_no_chao, 25);
    PositionEntity(g.marca_no_chao, s.startpos.x, kDecalHeight, s.startpos.z - 45);
    TurnEntity(g.marca_no_chao, 0, -90, 0);
    // The ring decal is 400 by 400 and is centred on the scene's circle position.
    g.marca_no_chao2 = groundQuad(-200, -200, 200, 200);
    g.smarca2 = GetSurface(g.marca_no_chao2, 1);
    EntityFX(g.marca_no_chao2, 25);
    PositionEntity(g.marca_no_chao2, s.circlepos.x, kDecalHeight, s.circlepos.z);
    for (auto [mesh, texture] : {std::pair{g.marca_no_chao, g.marca}, std::pair{g.marca_no_chao2, g.marca2}}) {
        if (texture) EntityTexture(mesh, texture);
        EntityBlend(mesh, glow ? 3 : 2);
        EntityAlpha(mesh, glow ? 0.5f : 1.0f);
    }
}

void releasemark() {
    Game& g = game();
    for (int* e : {&g.marca_no_chao, &g.marca_no_chao2})
        if (*e) {
            FreeEntity(*e);
            *e = 0;
        }
    for (int* t : {&g.marca, &g.marca2})
        if (*t) {
            FreeTexture(*t);
            *t = 0;
        }
}

void createcircles() {
    Game& g = game();
    const tscene& s = currentScene();
    const bool glow = s.mark == 2;
    g.tmarca = LoadTexture(glow ? "circle2.png" : "circle.bmp", 1);
    // Rings use indices 1 to 3 of ecircles, emarca and the scene's circles; index 0 is not used.
    for (int i = 1; i <= 3; ++i) {
        const int ring = groundQuad(-150, -150, 150, 150);
        g.ecircles[static_cast<std::size_t>(i)] = ring;
        g.emarca[static_cast<std::size_t>(i)] = GetSurface(ring, 1);
        EntityFX(ring, 57);
        if (g.tmarca) EntityTexture(ring, g.tmarca);
        EntityBlend(ring, glow ? 3 : 2);
        EntityAlpha(ring, glow ? 0.5f : 1.0f);
        const tvector& c = s.circles[static_cast<std::size_t>(i)];
        PositionEntity(ring, c.x, kDecalHeight, c.z);
    }
    // A sphere scaled to 150 spans the same half-width as each 300 by 300 ring decal. It starts at
    // ring 1, hidden.
    g.curcircle = CreateSphere(8);
    ScaleEntity(g.curcircle, 150, 150, 150);
    HideEntity(g.curcircle);
    PositionEntity(g.curcircle, s.circles[1].x, 0, s.circles[1].z);
    g.flame = LoadTexture("flame.png", 34);
    if (g.flame) EntityTexture(g.curcircle, g.flame);
    EntityFX(g.curcircle, 16);
}

void releasecircles() {
    Game& g = game();
    if (g.curcircle) FreeEntity(g.curcircle);
    g.curcircle = 0;
    for (int i = 1; i <= 3; ++i) {
        int& ring = g.ecircles[static_cast<std::size_t>(i)];
        if (ring) FreeEntity(ring);
        ring = 0;
        g.emarca[static_cast<std::size_t>(i)] = 0;
    }
    for (int* t : {&g.tmarca, &g.flame})
        if (*t) {
            FreeTexture(*t);
            *t = 0;
        }
}

// Unlike randomizeballs, which draws a texture, this uses the texture it is given. The old
// entities are freed first, so rebuilding the same circle does not leak.
void buildtarget(tcircle& c, int texture) {
    freeTargetEntities(c);
    createTargetMeshes(c);
    c.texture = texture;
    textureMarble(c.mesh, texture, true);
    textureMarble(c.meshmid, texture, false);
    textureMarble(c.meshlow, texture, false);
    EntityAlpha(c.mesh, 1);
    EntityRadius(c.mesh, 20);
}

void freetarget(tcircle& c) { freeTargetEntities(c); }

// Only the full mesh and the shadow are shown here; rendercircles shows the middle and low meshes
// when distance calls for them.
void showtargets() {
    for (auto& c : game().circles)
        if (c->inplay) {
            ShowEntity(c->mesh);
            ShowEntity(c->shadow);
        }
}

void freeOtherBallEntities() {
    // Frees the entities of every target; the circles stay in game().circles.
    for (auto& c : game().circles)
        for (int e : {c->mesh, c->meshmid, c->meshlow, c->shadow})
            if (e) FreeEntity(e);
}

void setupotherballs(bool entities) {
    Game& g = game();
    // The ring variant always has 12; the player's own number stays in the settings.
    const int count = g.gamemode == VariantPush ? 12 : g.config.randomballs;
    for (auto& c : g.circles) freeTargetEntities(*c);
    g.circles.clear();
    // Positions drawn here are replaced by randomizeballs. Without entities only the texture is
    // drawn, and randomizeballs builds the meshes later when it finds mesh zero.
    for (int i = 0; i < count; ++i) {
        auto c = std::make_unique<tcircle>();
        c->y = 42;
        c->x = Rnd(-800, 800);
        c->z = Rnd(-800, 800);
        c->radius = 20;
        c->mass = 50;
        c->inplay = 1;
        c->hit = 0;
        c->lod = 3;
        if (entities) {
            createTargetMeshes(*c);
            applyTargetTexture(*c);
        } else {
            c->texture = drawTargetTexture();
        }
        g.circles.push_back(std::move(c));
    }
}

namespace {

// The draw square is wider than a round field: a marble drawn in a corner
// would sit in or behind the wall, where no shot can reach it and the match
// never ends. A marble counts as in the field when nothing of the scene lies
// between it and the ring at its own height.
bool inOpenField(const tcircle& c, const tscene& s) {
    // The ray is cast from the ring centre at the marble's corner height to the corner point, with
    // a pick radius of radius + 2. A hit on any pickable entity refuses the marble.
    const float x = c.x - c.radius, y = c.y - c.radius, z = c.z - c.radius;
    return LinePick(s.circlepos.x, y, s.circlepos.z, x - s.circlepos.x, 0, z - s.circlepos.z, c.radius + 2) == 0;
}

}  // namespace

void randomizeballs() {
    Game& g = game();
    const tscene& s = currentScene();
    for (auto& owned : g.circles) {
        tcircle& c = *owned;
        c.y = 42;
        if (!c.mesh) {
            createTargetMeshes(c);
            applyTargetTexture(c);
        }
        // Each attempt is checked in turn: inside a scene area, within 40 of another target or a
        // player (two radii of 20), within 220 of the ring in the push variant, then cut off from
        // the ring. After 1000 refusals the last draw stands.
        for (int draw = 0; draw < kMaxDraws; ++draw) {
            if (g.gamemode == VariantPush) {
                c.x = Rnd(s.circlepos.x - 600, s.circlepos.x + 600);
                c.z = Rnd(s.circlepos.z - 600, s.circlepos.z + 600);
            } else {
                c.x = Rnd(-800, 800);
                c.z = Rnd(-800, 800);
            }
            c.vx = c.vy = c.vz = 0;
            c.inplay = 1;
            c.hit = 0;
            bool refused = false;
            for (int a = 1; a <= s.areacount && !refused; ++a)
                refused = circlerectcollision(c, s.areas[static_cast<std::size_t>(a)]) == 1;
            for (const auto& other : g.circles)
                if (!refused && other.get() != &c && finddistance(c.x, c.z, other->x, other->z) < 40) refused = true;
            for (int i = 1; i <= kMaxPlayers && !refused; ++i) {
                const tplayerball* p = g.players[static_cast<std::size_t>(i)];
                if (p && finddistance(c.x, c.z, EntityX(p->pivot), EntityZ(p->pivot)) < 40) refused = true;
            }
            if (!refused && g.gamemode == VariantPush && finddistance(c.x, c.z, s.circlepos.x, s.circlepos.z) < 220) refused = true;
            if (!refused && !inOpenField(c, s)) refused = true;
            if (!refused) break;
        }
        // Rotations are reset on both entity and mesh, undoing any roll from an earlier level. All
        // detail meshes are hidden until showtargets.
        for (int m : {c.mesh, c.meshlow, c.meshmid}) {
            RotateEntity(m, 0, 0, 0);
            RotateMesh(m, 0, 0, 0);
            PositionEntity(m, c.x - 20, c.y - 20, c.z - 20);
            HideEntity(m);
        }
        PositionEntity(c.shadow, c.x - 30, c.y - 39, c.z - 20);
        HideEntity(c.shadow);
        EntityAlpha(c.mesh, 1);
        EntityType(c.mesh, kTypeTarget);
        EntityRadius(c.mesh, 20);
        applyTargetTexture(c);
    }
}

int circlerectcollision(const tcircle& c, const tarea& area) {
    // Corners are sorted, so an area may list them in either order.
    const float x1 = static_cast<float>(std::min(area.x1, area.x2)), x2 = static_cast<float>(std::max(area.x1, area.x2));
    const float z1 = static_cast<float>(std::min(area.z1, area.z2)), z2 = static_cast<float>(std::max(area.z1, area.z2));
    if (c.x >= x1 && c.x <= x2 && c.z >= z1 && c.z <= z2) return 1;
    // When the centre is outside, the distance is measured from (x - r, z - r) to a corner chosen
    // per axis. For the area 0..100 by 0..100 and a marble at (-30, 50) with r 20: from (-50, 30)
    // to (0, 100) is about 86, within 200, so it is refused.
    const float px = c.x - c.radius, pz = c.z - c.radius;
    const float qx = x1 >= px ? x1 : x2;
    const float qz = z1 >= pz ? z1 : z2;
    return finddistance(px, pz, qx, qz) <= c.radius * 10 ? 1 : 0;
}

void rendercircles() {
    Game& g = game();
    for (auto& owned : g.circles) {
        tcircle& c = *owned;
        if (c.inplay) {
            PositionEntity(c.shadow, c.x - 30, c.y - 39, c.z - 20);
            // Distance picks the mesh: 250 up to 1000 shows the middle mesh, 1000 or more the low
            // one, nearer the full one. For example, a target 600 away and in view is set to lod
            // 2.
            const float d = EntityDistance(g.camera, c.mesh);
            bool placed = false;
            if (d >= 250 && d < 1000 && EntityInView(c.meshmid, g.camera)) {
                if (c.lod != 2) {
                    // The full mesh is faded to alpha 0 rather than hidden; it carries the target
                    // collision type and radius. Show and hide work is done only when lod changes.
                    EntityAlpha(c.mesh, 0);
                    HideEntity(c.meshlow);
                    ShowEntity(c.meshmid);
                }
                c.lod = 2;
                placed = true;
            } else if (d >= 1000 && EntityInView(c.meshlow, g.camera)) {
                if (c.lod != 1) {
                    EntityAlpha(c.mesh, 0);
                    HideEntity(c.meshmid);
                    ShowEntity(c.meshlow);
                }
                c.lod = 1;
                placed = true;
            } else if (EntityInView(c.mesh, g.camera)) {
                if (c.lod != 3) {
                    EntityAlpha(c.mesh, 1);
                    HideEntity(c.meshlow);
                    HideEntity(c.meshmid);
                }
                c.lod = 3;
                placed = true;
            }
            // A target whose chosen mesh is out of view keeps its lod and is not moved this frame;
            // only its shadow is.
            if (placed)
                for (int m : {c.mesh, c.meshmid, c.meshlow}) PositionEntity(m, c.x - 20, c.y - 20, c.z - 20);
        } else if (c.lod != 0) {
            EntityAlpha(c.mesh, 0);
            HideEntity(c.meshlow);
            HideEntity(c.meshmid);
            // Out of play, all three meshes are parked far off and lod set to 0, so this runs
            // once. The shadow is left where it was.
            for (int m : {c.mesh, c.meshmid, c.meshlow}) PositionEntity(m, 5000, 5000, 5000);
            c.lod = 0;
        }
    }
}

}  // namespace kamiro
