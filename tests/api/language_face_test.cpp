// Typed lists and DATA tables from a C++ program, through the public face only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trelm/commands.hpp"
#include "trelm/data.hpp"
#include "trelm/objects.hpp"
#include "trelm/program.hpp"

namespace {

struct Marble {
    trelm::Int player;
    trelm::Float x;
    trelm::Str name;
    trelm::Ref<Marble> lastHit;
    trelm::Vec<std::int32_t, 3> scores;
};

// The member pointers give the fields in order; the text form lists them in that order: player, x,
// name, lastHit, scores.
trelm::Type<Marble> marbles{&Marble::player, &Marble::x, &Marble::name, &Marble::lastHit, &Marble::scores};

// The label marks where restore("second") resumes. From there, reads give 2, then "12abc" read as
// an integer gives 12, and -2.9 gives -2, truncated toward zero.
const trelm::DataTable levels{1, 2.5f, "Lagoon", trelm::DataLabel{"second"}, 2, "12abc", -2.9f};

struct Seen {
    std::vector<std::string> names;
    std::string text, afterDelete;
    std::int32_t handle = 0;
    bool fromHandle = false, nullAfterDelete = false;
    std::int32_t first = 0, labelled = 0, converted = 0, truncated = 0;
    float second = 0;
    std::string third, outOfData, vectorError, nullError;
};
Seen g_seen;

void program() {
    Marble* a = marbles.create();
    a->player = 1;
    a->x = 1.5f;
    a->name = "blue";
    a->scores[2] = 7;
    Marble* b = marbles.create();
    b->name = "red";
    b->lastHit = a;
    Marble* c = marbles.create();
    c->name = "green";
    // Moving c in front of a makes the iteration order green, blue, red.
    marbles.insertBefore(c, a);
    for (Marble& m : marbles) {
        g_seen.names.push_back(m.name);
        if (&m == c) marbles.remove(&m);  // deleting the current object is safe
    }
    g_seen.text = marbles.text(a);
    // a is the first object given a handle, so its handle is 1.
    g_seen.handle = marbles.handle(a);
    g_seen.fromHandle = marbles.fromHandle(g_seen.handle) == a;
    marbles.remove(a);
    // Deleting a clears b's reference to it instead of leaving it dangling.
    g_seen.nullAfterDelete = b->lastHit.get() == nullptr;
    g_seen.afterDelete = marbles.text(b);
    try {
        // Index 3 is past the end of a three-element Vec, so the write raises.
        b->scores[3] = 1;
    } catch (...) {
        g_seen.vectorError = "raised";
    }
    try {
        // lastHit is null after a was deleted, so going through it raises.
        b->lastHit->player = 2;
    } catch (...) {
        g_seen.nullError = "raised";
    }

    // Without a label, restore starts again at the table's first value.
    levels.restore();
    g_seen.first = trelm::readDataInt();
    g_seen.second = trelm::readDataFloat();
    g_seen.third = trelm::readDataString();
    levels.restore("second");
    g_seen.labelled = trelm::readDataInt();
    g_seen.converted = trelm::readDataInt();
    g_seen.truncated = trelm::readDataInt();
    try {
        // The table has no values left after -2.9, so this read raises.
        trelm::readDataInt();
    } catch (...) {
        g_seen.outOfData = "raised";
    }
}

TEST(LanguageFace, TypedListsAndDataFromCpp) {
    g_seen = {};
    trelm::runProgram(program, "");
    EXPECT_EQ(g_seen.names, (std::vector<std::string>{"green", "blue", "red"}));
    EXPECT_EQ(g_seen.text, "[1,1.5,\"blue\",[NULL],???]");
    EXPECT_EQ(g_seen.handle, 1);
    EXPECT_TRUE(g_seen.fromHandle);
    EXPECT_TRUE(g_seen.nullAfterDelete);
    EXPECT_EQ(g_seen.afterDelete, "[0,0.0,\"red\",[NULL],???]");
    EXPECT_EQ(g_seen.vectorError, "raised");
    EXPECT_EQ(g_seen.nullError, "raised");
    EXPECT_EQ(g_seen.first, 1);
    EXPECT_EQ(g_seen.second, 2.5f);
    EXPECT_EQ(g_seen.third, "Lagoon");
    EXPECT_EQ(g_seen.labelled, 2);
    EXPECT_EQ(g_seen.converted, 12);
    EXPECT_EQ(g_seen.truncated, -2);
    EXPECT_EQ(g_seen.outOfData, "raised");
}

// A second run starts with empty lists, whatever the first left behind.
TEST(LanguageFace, EachRunStartsWithEmptyLists) {
    trelm::runProgram([] { marbles.create()->name = "left behind"; }, "");
    // The variable is static so that the capture-free lambda can write it and the test can read it
    // after the run.
    static int count = -1;
    trelm::runProgram([] {
        count = 0;
        for (Marble& m : marbles) {
            (void)m;
            ++count;
        }
    }, "");
    EXPECT_EQ(count, 0);
}

}  // namespace
