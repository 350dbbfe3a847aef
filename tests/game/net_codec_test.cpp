// The texts of the network messages, byte for byte, and what the decoders
// make of texts that are short, long or not numbers.
#include <gtest/gtest.h>

#include <string>

#include "network/net_codec.hpp"

namespace kamiro {
namespace {

const std::string F(1, kFieldEnd);

PlayerTable sampleTable() {
    return {TableRow{5, 7, "Abcdefghijkl", 65537, 12.5f, -300},  // a 12-character name, score 7
            TableRow{12, 1234, "Ana", 131073, 0, 1.0f},          // a 3-character name, score 1234
            TableRow{1, 0, "", 0, -0.25f, 100000},
            TableRow{223, 999, "Zed Zed Ze", 7, 3.14159274f, 5000}};
}

TEST(NetCodec, PlayerTableTravelsAsFixedFields) {
    const std::string text = encodePlayerTable(sampleTable());
    const std::string expected = std::string(1, char(5 + 32)) + "007" + "cdefghijkl" + "65537" + F + "12.5" + F + "-300.0" + F +
                                 std::string(1, char(12 + 32)) + "234" + "Ana       " + "131073" + F + "0.0" + F + "1.0" + F +
                                 std::string(1, char(1 + 32)) + "000" + "          " + "0" + F + "-0.25" + F + "100000.0" + F +
                                 std::string(1, char(223 + 32)) + "999" + "Zed Zed Ze" + "7" + F + "3.14159" + F + "5000.0" + F;
    EXPECT_EQ(text, expected);
    const std::optional<PlayerTable> back = decodePlayerTable(text);
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[0].name, "cdefghijkl");
    EXPECT_EQ((*back)[0].score, 7);
    EXPECT_EQ((*back)[1].name, "Ana");  // padding trimmed
    EXPECT_EQ((*back)[1].score, 234);
    EXPECT_EQ((*back)[2].name, "");
    EXPECT_EQ((*back)[3].texture, 223);  // the character 255 as a texture is a field, not a separator
    EXPECT_EQ((*back)[3].netid, 7);
    EXPECT_FLOAT_EQ((*back)[3].x, 3.14159f);
    EXPECT_FLOAT_EQ((*back)[0].z, -300);
}

TEST(NetCodec, ScoresAndNamesAtTheirEdges) {
    struct Case {
        int score;
        const char* text;
    };
    for (const Case c : {Case{7, "007"}, {1234, "234"}, {0, "000"}, {999, "999"}, {1000, "000"}, {-3, "000"}})
        EXPECT_EQ(scoreField(c.score), c.text) << c.score;
    EXPECT_EQ(nameField("Abcdefghijkl"), "cdefghijkl");
    EXPECT_EQ(nameField("Ana"), "Ana       ");
    EXPECT_EQ(nameField("0123456789"), "0123456789");
}

TEST(NetCodec, BrokenTablesAreRefused) {
    const std::string good = encodePlayerTable(sampleTable());
    const std::string cases[] = {
        "",
        good.substr(0, good.size() - 1),                   // the last separator missing
        good.substr(0, 40),                                // short
        good + "x",                                        // long
        good + good,                                       // eight rows
        std::string(1, char(20)) + good.substr(1),         // a texture below the character base
    };
    for (const std::string& text : cases) EXPECT_FALSE(decodePlayerTable(text)) << text.size() << " bytes";
    // A score that is not digits, an id or a position that is not a number, a position out of any scene.
    std::string letters = good;
    letters[2] = 'x';
    EXPECT_FALSE(decodePlayerTable(letters));
    PlayerTable far = sampleTable();
    std::string farText = encodePlayerTable(far);
    const std::size_t at = farText.find("100000.0");
    farText.replace(at, 8, "1.e+009");
    EXPECT_FALSE(decodePlayerTable(farText));
    std::string id = good;
    id.replace(id.find("65537"), 5, "6x537");
    EXPECT_FALSE(decodePlayerTable(id));
    std::string nan = good;
    nan.replace(nan.find("12.5"), 4, "NaN ");
    EXPECT_FALSE(decodePlayerTable(nan));
}

TEST(NetCodec, MarbleRecords) {
    const std::vector<MarbleRecord> marbles = {{-120.5f, 300, 17, true}, {5000, 5000, 3, false}};
    const std::string text = encodeMarbles(marbles);
    EXPECT_EQ(text, "-120.5" + F + "300.0" + F + "17" + F + "!" + F + "5000.0" + F + "5000.0" + F + "3" + F + "\"" + F);
    EXPECT_EQ(decodeMarbles(text), marbles);
    EXPECT_EQ(decodeMarbles(""), std::vector<MarbleRecord>{});
    const std::string broken[] = {
        text.substr(0, text.size() - 1),                    // the last record cut
        text + "1" + F,                                     // a partial record after the whole ones
        "1" + F + "2" + F + "3" + F + "?" + F,              // neither in play nor out
        "1" + F + "2" + F + "3.5" + F + "!" + F,            // a texture that is not a whole number
        "abc" + F + "2" + F + "3" + F + "!" + F,            // a position that is not a number
    };
    for (const std::string& t : broken) EXPECT_FALSE(decodeMarbles(t)) << t;
    std::string many;
    for (std::size_t i = 0; i <= kMaxMarbleRecords; ++i) many += "1" + F + "2" + F + "3" + F + "!" + F;
    EXPECT_FALSE(decodeMarbles(many));
}

TEST(NetCodec, SettingsDescriptionsShotsAndAnswers) {
    EXPECT_EQ(encodeSettings({2, 3, 15, 1}), (std::string{char(34), char(35), char(47), char(33)}));
    EXPECT_EQ(decodeSettings(encodeSettings({2, 3, 15, 1})), (MatchSettings{2, 3, 15, 1}));
    EXPECT_FALSE(decodeSettings("abc"));
    EXPECT_FALSE(decodeSettings((std::string{char(34), char(35), char(10), char(33)})));

    const std::optional<PlayerDescription> d = decodeDescription(encodeDescription({9, "Maria"}));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->texture, 9);
    EXPECT_EQ(d->name, "Maria");
    EXPECT_FALSE(decodeDescription(""));
    EXPECT_EQ(decodeDescription(std::string(1, char(40)) + std::string(500, 'a'))->name.size(), kMaxNameLength);

    const std::string shot = encodeShot({0.5f, -12.25f, 3, 100, -200, 45.5f});
    EXPECT_EQ(shot, "0.5" + F + "-12.25" + F + "3.0" + F + "100.0" + F + "-200.0" + F + "45.5");
    const std::optional<ShotMessage> s = decodeShot(shot);
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->vx, -12.25f);
    EXPECT_FLOAT_EQ(s->yaw, 45.5f);
    EXPECT_FALSE(decodeShot(shot + F));
    EXPECT_FALSE(decodeShot(shot.substr(0, shot.rfind(kFieldEnd))));
    EXPECT_FALSE(decodeShot("1" + F + "1e+999" + F + "1" + F + "1" + F + "1" + F + "1"));

    EXPECT_EQ(encodeRejoinAnswer({3, 0}), "3" + F + "0");
    EXPECT_EQ(encodeRejoinAnswer({2, std::nullopt}), "2" + F);
    const std::optional<RejoinAnswer> a = decodeRejoinAnswer("2" + F);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->curplayer, 2);
    EXPECT_FALSE(a->state);
    EXPECT_FALSE(decodeRejoinAnswer("x" + F + "1"));
    EXPECT_FALSE(decodeRejoinAnswer("1" + F + "1x"));
}

TEST(NetCodec, NumbersInTheLanguagesText) {
    struct Case {
        const char* text;
        bool ok;
    };
    for (const Case c : {Case{"12", true}, {"-0.5", true}, {".5", true}, {"1.e+008", true}, {"1.23e-004", true},
                         {"", false}, {"-", false}, {"1..2", false}, {"1e", false}, {"0x10", false}, {" 1", false},
                         {"1 ", false}, {"Infinity", false}, {"NaN", false}, {"1e+99999", false}})
        EXPECT_EQ(decodeNumber(c.text, 1e30f).has_value(), c.ok) << c.text;
    EXPECT_FALSE(decodeNumber("5.0", 4.0f));
    EXPECT_EQ(decodeWhole("-42"), -42);
    EXPECT_FALSE(decodeWhole("2147483648"));
    EXPECT_FALSE(decodeWhole("12345678901"));
    EXPECT_FALSE(decodeWhole("4a"));
}

// A table or marble list carries its sending's number after its last field;
// a text without one, or with a number that is not one, stays whole.
TEST(NetCodec, TheStepRidesAfterTheTextAndComesOffWhole) {
    const std::string table = encodePlayerTable(sampleTable());
    const std::string stamped = withStep(table, 12);
    EXPECT_EQ(stamped, table + "#12" + F);
    const Stepped back = splitStep(stamped);
    EXPECT_EQ(back.text, table);
    EXPECT_EQ(back.step, 12);
    EXPECT_EQ(decodePlayerTable(back.text), decodePlayerTable(table));
    EXPECT_EQ(splitStep(withStep("", 3)).step, 3);
    for (const std::string& text : {table, "#" + F, "#x" + F, table + "#1x" + F, std::string("#5"), std::string()}) {
        const Stepped s = splitStep(text);
        EXPECT_FALSE(s.step) << text;
        EXPECT_EQ(s.text, text);
    }
}

}  // namespace
}  // namespace kamiro
