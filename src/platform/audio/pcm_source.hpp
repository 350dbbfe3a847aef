// Decoded sound as the mixer takes it: interleaved signed 16-bit frames of one
// or two channels. Sound files decode through libsndfile; songs (tracker
// modules and MIDI) are rendered by their players into the same form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace trelm {

class PcmSource {
public:
    virtual ~PcmSource() = default;
    virtual int channels() const = 0;  // 1 or 2
    virtual int rate() const = 0;      // frames per second
    // Fills up to `frames` frames; fewer only at the end, 0 once it is over.
    virtual std::size_t read(std::int16_t* out, std::size_t frames) = 0;
    // Back to the first frame; false when that is impossible.
    virtual bool rewind() = 0;
    // Whether decoding met damaged data on the way.
    virtual bool failed() const { return false; }
};

// A sound file by its contents (WAV, Ogg Vorbis, FLAC, MP1/2/3 and the rest
// libsndfile reads, then what openMediaSound reads); a name containing ".raw" that nothing recognises is taken
// as raw 16-bit signed little-endian mono at 44100 Hz. Files of more than two
// channels come out mixed down to mono, and so does everything when
// `forceMono` is set. Null when the file cannot be decoded or holds no sound.
std::unique_ptr<PcmSource> openSoundFile(const std::string& path, bool forceMono);

// A Windows Media sound (WMA, ASF), which libsndfile does not read, through
// FFmpeg when the build has it and its libraries load, mixed down as above;
// null otherwise.
std::unique_ptr<PcmSource> openMediaSound(const std::string& path, bool forceMono);

// The sound of a movie (its best audio stream, in any container FFmpeg
// reads); null without FFmpeg (at build or at run time) or when the movie has
// none.
std::unique_ptr<PcmSource> openMovieSound(const std::string& path);

// A sequenced song: a standard MIDI file through FluidSynth and the installed
// General MIDI SoundFont (null when there is none), anything else through
// libxmp (mod, s3m, xm, it, ...). Rendered as 44100 Hz stereo; null when the
// file is not a song either can play.
std::unique_ptr<PcmSource> openSong(const std::string& path);

// The first General MIDI SoundFont installed, or "" when there is none (or no
// FluidSynth to read it).
std::string findSoundFont();

// A whole source decoded into memory.
struct PcmData {
    std::vector<std::int16_t> frames;  // interleaved
    int channels = 0;
    int rate = 0;
};

// Decodes to the end. False when the source failed on the way, was empty, or
// would not fit a mixer buffer.
bool decodeAll(PcmSource& source, PcmData& out);

}  // namespace trelm
