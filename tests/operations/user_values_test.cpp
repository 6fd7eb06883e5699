// Values in the units people use, mapped to what the records store and back.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/operation.h"
#include "operations/operation_table.h"

namespace korvi {
namespace {

// When the key matches no value, records a failure and returns the operation's first value, so the
// calling test keeps running.
const engine::OperationValue& Value(const char* operation, const char* key) {
    const engine::Operation* op = operations::FindProgramOperation(operation);
    EXPECT_NE(op, nullptr);
    for (const auto& v : op->values)
        if (engine::ValueKeyMatches(v, key)) return v;
    ADD_FAILURE() << operation << " has no " << key;
    return op->values.front();
}

// Parses the text into user units, then maps that to the stored integer; -99999 marks a conversion
// that wrote nothing.
int Stored(const engine::OperationValue& v, const std::string& text) {
    double user = 0;
    std::string why;
    EXPECT_TRUE(engine::ParseUserValue(v, text, user, why)) << why;
    int stored = -99999;
    EXPECT_TRUE(engine::UserToStored(v, user, stored)) << text;
    return stored;
}

// Matching looks past case, blanks, hyphens and underscores in these cases, but every digit still
// counts: 6Hz does not match 62Hz.
TEST(UserValues, KeysAreTypedWithoutBlanksAndMatchLoosely) {
    EXPECT_EQ(engine::ValueKey(Value("graphic-eq", "62Hz")), "62Hz");
    EXPECT_EQ(engine::ValueKey(Value("graphic-eq", "1kHz")), "1kHz");
    EXPECT_EQ(engine::ValueKey(Value("dynamics", "gate-threshold")), "gate-threshold");
    EXPECT_TRUE(engine::ValueKeyMatches(Value("dynamics", "gate_threshold"), "GateThreshold"));
    EXPECT_TRUE(engine::ValueKeyMatches(Value("graphic-eq", "62hz"), "62 Hz"));
    EXPECT_FALSE(engine::ValueKeyMatches(Value("graphic-eq", "62Hz"), "6Hz"));
}

// A band slider at position p gives, at the band's centre, a gain of 1 + w
// with b = (50 - p) / 50 and w = 2b above the middle, 0.8b below it.
TEST(UserValues, GraphicEqualizerBandsAreDecibelsAtTheBandsCentre) {
    const auto& band = Value("graphic-eq", "62Hz");
    // Position 0 gives b = 1, w = 2 and gain 3, or +9.54 dB. Position 100 gives gain 0.2, or
    // -13.98 dB.
    EXPECT_NEAR(engine::StoredToUser(band, 0), 20 * std::log10(3.0), 1e-9);
    EXPECT_NEAR(engine::StoredToUser(band, 50), 0, 1e-12);
    EXPECT_NEAR(engine::StoredToUser(band, 100), 20 * std::log10(0.2), 1e-9);
    EXPECT_NEAR(engine::StoredToUser(band, 25), 20 * std::log10(2.0), 1e-9);
    // +6 dB is a gain of 1.995: w = 0.995, b = 0.4976, p = 25.1.
    EXPECT_EQ(Stored(band, "+6dB"), 25);
    EXPECT_EQ(Stored(band, "0"), 50);
    // -6 dB: gain 0.501, w = -0.499, b = -0.624, p = 81.2.
    EXPECT_EQ(Stored(band, "-6 dB"), 81);
    // For +9.5 dB: gain 2.985, w = 1.985, b = 0.993, p = 0.4, which rounds to 0.
    EXPECT_EQ(Stored(band, "+9.5dB"), 0);
    // For -13.9 dB: gain 0.202, w = -0.798, b = -0.998, p = 99.9, which rounds to 100.
    EXPECT_EQ(Stored(band, "-13.9dB"), 100);
    int stored = 0;
    // A user value past the ends (+9.54 and -13.98 dB) is refused rather than clamped.
    EXPECT_FALSE(engine::UserToStored(band, 10, stored));
    EXPECT_FALSE(engine::UserToStored(band, -15, stored));
    EXPECT_EQ(engine::UserRangeText(band), "-14.0 dB .. +9.5 dB");
    // The output gain: 10^((50 - p) / 100), 0.2 dB a position.
    const auto& gain = Value("graphic-eq", "gain");
    // +10 dB is 50 - p = 50 positions of 0.2 dB, so p = 0; -3 dB gives p = 65.
    EXPECT_EQ(Stored(gain, "+10dB"), 0);
    EXPECT_EQ(Stored(gain, "-3dB"), 65);
    EXPECT_EQ(engine::FormatUserValue(gain, 60), "-2.0 dB");
}

TEST(UserValues, ScaledValuesTakeTheirUnitsAndRoundToAStep) {
    struct Case {
        const char* operation;
        const char* key;
        const char* text;
        int stored;
    };
    const Case cases[] = {
        {"dynamics", "threshold", "-18dB", -180},  {"dynamics", "threshold", "-18.04", -180},
        {"dynamics", "release", "0.3s", 30},       {"dynamics", "release", "300ms", 30},
        {"dynamics", "ratio", "2.5:1", 25},        {"dynamics", "ratio", "4", 40},
        {"dynamics", "attack", "10ms", 100},       {"dynamics", "attack", "0.002s", 20},
        {"lowpass", "frequency", "2.5kHz", 2500},  {"lowpass", "frequency", "440 hz", 440},
        {"notch", "bandwidth", "0.5octave", 50},   {"reverb", "decay", "0.55", 55},
        {"reverb", "output-mix", "25%", 25},       {"change-speed", "starting", "-12.5%", -1250},
        {"mark-silence", "minimum-interval", "1.5s", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.key + "=" + c.text);
        EXPECT_EQ(Stored(Value(c.operation, c.key), c.text), c.stored);
    }
    // Formatting goes back from steps to units: ratio 25 shows as 2.5:1 and release 30 as 0.30 s.
    EXPECT_EQ(engine::FormatUserValue(Value("dynamics", "ratio"), 25), "2.5:1");
    EXPECT_EQ(engine::FormatUserValue(Value("dynamics", "release"), 30), "0.30 s");
    EXPECT_EQ(engine::FormatUserValue(Value("dynamics", "threshold"), 0), "0.0 dB");
    EXPECT_EQ(engine::UserRangeText(Value("dynamics", "attack")), "0.1 ms .. 200.0 ms");
}

// The reason quotes the text as typed and names the value in words, with room-size becoming room
// size.
TEST(UserValues, AWrongUnitOrNoNumberIsRefusedWithTheReason) {
    double user = 0;
    std::string why;
    EXPECT_FALSE(engine::ParseUserValue(Value("dynamics", "threshold"), "-10Hz", user, why));
    EXPECT_EQ(why, "'-10Hz': threshold is given in dB");
    EXPECT_FALSE(engine::ParseUserValue(Value("reverb", "room-size"), "2dB", user, why));
    EXPECT_EQ(why, "'2dB': room size takes a plain number");
    EXPECT_EQ(engine::FormatUserValue(Value("change-speed", "starting"), 0), "0.00%");
    EXPECT_FALSE(engine::ParseUserValue(Value("reverb", "early-level"), "big", user, why));
    EXPECT_EQ(why, "'big' is not a number");
}

}  // namespace
}  // namespace korvi

namespace korvi {
namespace {

// A choice may be typed by name, in any case and with a blank for the hyphen, or by its index. It
// is shown by name, and the range lists the names in index order.
TEST(UserValues, ChoicesAreTypedAndShownByName) {
    const auto& room = Value("reverb", "room-size");
    EXPECT_EQ(Stored(room, "very-large"), 3);
    EXPECT_EQ(Stored(room, "Very Large"), 3);
    EXPECT_EQ(Stored(room, "1"), 1);
    EXPECT_EQ(engine::FormatUserValue(room, 2), "large");
    EXPECT_EQ(engine::UserRangeText(room), "small, medium, large, very-large");
    EXPECT_EQ(Stored(Value("convert", "conversion"), "mono-L+R"), 2);
    EXPECT_EQ(Stored(Value("lowpass", "slope"), "18dB/octave"), 2);
    EXPECT_EQ(Stored(Value("dynamics", "de-esser"), "on"), 1);
    double user = 0;
    std::string why;
    // A refusal for a choice value lists its names after saying the text is not a number.
    EXPECT_FALSE(engine::ParseUserValue(Value("reverb", "tone"), "sparkly", user, why));
    EXPECT_EQ(why, "'sparkly' is not a number nor one of bright, warm, dark");
}

}  // namespace
}  // namespace korvi
