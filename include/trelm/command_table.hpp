// Every command of the C++ face by its declaration, callable with arguments
// drawn one by one from a source: for programs that drive commands by name
// (the command fuzzer).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace trelm {

class ArgumentSource {
public:
    virtual std::int32_t nextInt() = 0;
    virtual float nextFloat() = 0;
    virtual std::string nextString() = 0;
    // What a command with an int result returned (handles among them).
    virtual void intResult(std::int32_t) {}

protected:
    ~ArgumentSource() = default;
};

struct FaceCommand {
    const char* declaration;  // as registered, e.g. "%LoadImage$bmpfile"
    const char* name;
    // Draws the command's arguments from the source in order and calls it.
    void (*call)(ArgumentSource& arguments);
};

std::span<const FaceCommand> faceCommands();

}  // namespace trelm
