// The menu toolkit: every menu item is a flat mesh placed just in front of the
// camera each frame, so menus share the renderer with the spinning logo.
//
// Menu coordinates: x runs from 0 (left) to 2 (right), y from 0 (top) down to
// 2 x height / width. Sizes given to create3dsprite and create3dimage are
// fractions of the screen's width and height.
#pragma once

#include <array>
#include <list>
#include <string>
#include <vector>

namespace kamiro {

// Every item's entity effects: full bright, both faces drawn.
inline constexpr int kMenuItemFx = 17;

// A rectangle in menu units.
struct MenuBox {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return right <= left || bottom <= top; }
};

struct tmouse {
    float x = 0, y = 0;  // pointer position in menu units
    float size = 0;
    int sprite = 0;
    int texture = 0;
};

struct timage {
    int id = 0;
    float x = 0, y = 0, width = 0, height = 0;
    int sprite = 0;
    int texture = 0;
    int visible = 0;  // placed each frame
    std::string file;  // the picture's file ("" for a texture handed over)
};

struct ttext {
    int id = 0;
    std::string text;  // Windows-1252
    float x = 0, y = 0, charwidth = 0, charheight = 0;  // already doubled
    int mesh = 0;
    int fonttexture = 0;
    int enabled = 0;  // shown and clickable
    int hovered = 0;
    float textwidth = 0;
    float lineheight = 0;
};

// A 3D model on a menu (the logo, the players' marbles), turning about its own
// y axis: its outline as rings about that axis, (distance, height) pairs with
// its own scale applied (the turn comes after it), children included.
struct tmodel {
    int entity = 0;
    std::string name;
    std::array<float, 3> scale{};
    std::vector<std::array<float, 2>> rings;
};

// The toolkit's state between initgui and freegui.
struct Gui {
    int resx = 0, resy = 0;
    float screentop = 0, screenleft = -1, screenwidth = 2, screenheight = 0;
    tmouse guimouse;
    std::list<timage> images;
    std::list<ttext> texts;
    int imagecount = 0, textcount = 0;  // running ids
    // The camera's pose when updategui ran: items are placed relative to it.
    float camx = 0, camy = 0, camz = 0, campitch = 0, camyaw = 0, camroll = 0;
    int menufont = 0;          // the atlas "menufont.png" the screens and message boxes write with
    int msgbkg = 0, msginfo = 0;  // the non-modal message box (image id, text id)
    std::vector<tmodel> models;
};

Gui& gui();

void initgui(float size);
void setguimousetexture(const std::string& file, int flags);
int create3dsprite(float w, float h);
void put3dsprite(int entity, float x, float y);

// Images and texts return their ids; the records stay valid until freed.
int create3dimage(float x, float y, float w, float h, const std::string& file, int flags, int visible);
// The image takes over `texture`: freeing the image frees it.
int create3dimage2(float x, float y, float w, float h, int texture, int visible);
void change3dimage(int id, const std::string& file, int flags);
void free3dimage(int id);
timage& image3d(int id);

int create3dtext(float x, float y, float w, float h, const std::string& text, int fonttexture, int enabled);
void change3dtext(int id, const std::string& text);
void hide3dtext(int id);
void show3dtext(int id);
void free3dtext(int id);
ttext& text3d(int id);
// How far the text's letters reach from its first letter's start: a blank
// advances half a letter, every other character 0.8 of one.
float textadvance(const ttext& t);
// The same for a text not made yet, in letters `size` wide (as create3dtext takes them).
float textadvance(const std::string& text, float size);

// Where the pointer's tip clicks a text: from its first letter's start, two
// letter widths a character, as high as its letters; the box ends where the
// next shown text on its row begins, so a label never takes its value's clicks
// (an empty field leaves its label's box whole).
MenuBox textclickbox(const ttext& t);
// Where a text's letters are drawn: every drawn character's step of the pen
// (the atlas keeps each letter within it). Empty for a text of blanks.
MenuBox textdrawnbox(const ttext& t);
MenuBox imagebox(const timage& image);

// Models are told to --report with the items; the caller places, turns and
// frees the entity, and forgets it before freeing it.
void addmenumodel(int entity, const std::string& name);
void forgetmenumodel(int entity);
// Where the model reaches on the screen in any turn about its y axis, as the
// camera's perspective draws it where it is now.
MenuBox modelbox(const tmodel& model);
// A marble (a sphere `size` in radius) for menu position (x, y), inside pivots
// that squeeze it along the line from the screen's centre by as much as the
// camera's wide perspective stretches it there, so that it looks round.
// Returns its holder, the pivot to place there (put3dsprite) every frame and
// to free; the marble, a grandchild of it, turns about its own y axis.
int createmenumarble(float x, float y, int segments, float size, int& marble);

// The atlas cell of a Windows-1252 character; false for characters the atlas
// lacks (the blank included).
bool menufontcell(unsigned char code, int& row, int& column);

// Loads the atlas into gui().menufont (replacing the one before).
void loadmenufont(int flags);
// The atlas, loaded with flags 50 when no screen loaded it.
int menufonttexture();

// Once per menu frame: places the items, updates the pointer and the texts'
// hover state; F12 takes a screenshot.
void updategui();
// What updategui does first on every frame for the game around the menus
// (the music paused while the window is in the background); set at start-up.
using GuiFrameCare = void (*)();
void setGuiFrameCare(GuiFrameCare care);
// The pointer's position and the texts' hover state as the pointer is now. A
// click is read after the frame that may have taken the pointer's move along
// with the button: it acts on what is under the pointer then.
void updatepointer();
// Frees every item, the pointer and the atlas.
void freegui();

}  // namespace kamiro
