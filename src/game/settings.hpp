// The settings file (mirk.ini) and the language file (lang.ini): the settings
// record, the scenes, the messages and the marble textures.
#pragma once

#include <string>

#include "records.hpp"
#include "trelm/numbers.hpp"

namespace kamiro {

inline const std::string kSettingsFile = "mirk.ini";
inline const std::string kLanguageFile = "lang.ini";
// The server-list host this build talks to; the settings file always ends up
// naming it.
inline const std::string kServerListHost = "list.kamirovesta.net";

// One value: "Null" when the key is missing, "" when it is empty.
std::string readfromini(const std::string& file, const std::string& section, const std::string& key);
void writetoini(const std::string& file, const std::string& section, const std::string& key, const std::string& value);

// The language's conversions of text to numbers: the leading number, else 0.
using trelm::textToFloat;
using trelm::textToInt;

void loadconfig();
// Writes the settings back, but for the values of this run only.
void saveconfig();
// A value for this run only (a command-line choice): `loadconfig` reads it in
// place of the file's, and `saveconfig` leaves the file's as it is.
void overridesetting(const std::string& section, const std::string& key, const std::string& value);
// While kept, nothing writes to the settings file (a demo plays on the player's settings).
void keepsettingsfile(bool keep);
void setconfig();
void loadscenes();
void deleteareas();
tvector strtovec2(const std::string& s);
tvector strtovec3(const std::string& s);
tarea strtoarea(const std::string& s);
void getlanguage();
void loadlanguage(const std::string& id);
// The marble textures are named here and loaded when first used (the title
// shows none of them): `balltexture` gives texture `index` (1 based), 0 for
// none or one that cannot be loaded.
void loadballtextures();
int balltexture(int index);

// The file a setting or scene names, in the game's folder (where it runs).
std::string inGameFolder(const std::string& file);

}  // namespace kamiro
