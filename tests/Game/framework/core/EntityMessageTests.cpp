// Entity messages: their payloads read back by kind, and the default
// operations of the message interface.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/EntityMessage.h"
#include "framework/core/MsgExchange.h"

namespace {

// Sets the kind number and the first integer slot directly, which allows pairs of kind and payload
// that the From functions used here do not produce.
EntityMessage OfKind(int32_t kind, int32_t slot0) {
    EntityMessage m;
    m.kind = kind;
    m.SetIntAt(0, slot0);
    return m;
}

const float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(EntityMessage, GetIntByKind) {
    struct Case {
        const char* name;
        EntityMessage message;
        int expected;
    };
    // Integers and kind 9 return their slot, and reals are cut toward zero. Reals outside the int
    // range stop at INT_MAX or INT_MIN, while NaN and the other kinds give the caller's fallback.
    // Text is not parsed, so "12" gives the fallback too.
    const Case cases[] = {
        {"int", EntityMessage::FromInt(-5), -5},
        {"kind 9", OfKind(9, 77), 77},
        {"real -1.7 truncates", EntityMessage::FromFloat(-1.7f), -1},
        {"real 2.9 truncates", EntityMessage::FromFloat(2.9f), 2},
        {"real beyond int", EntityMessage::FromFloat(1.0e10f), INT_MAX},
        {"real below int", EntityMessage::FromFloat(-1.0e10f), INT_MIN},
        {"real NaN", EntityMessage::FromFloat(NaN), -1},
        {"text", EntityMessage::FromText("12"), -1},
        {"bool", EntityMessage::FromBool(true), -1},
        {"point", EntityMessage::FromPoint(vec2<float>(3, 4)), -1},
        {"empty", EntityMessage(), -1},
        {"kind 8", OfKind(8, 77), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message.GetInt(-1), c.expected) << c.name;
}

TEST(EntityMessage, GetUIntByKind) {
    struct Case {
        const char* name;
        EntityMessage message;
        uint32_t expected;
    };
    // Unlike GetInt, out-of-range reals wrap modulo 2^32 after truncation. 5000000000 - 4294967296
    // = 705032704, and -1.5 becomes -1 and then 4294967295. There is no fallback argument: values
    // that cannot be converted and kinds that do not fit give 0.
    const Case cases[] = {
        {"int", EntityMessage::FromInt(42), 42u},
        {"negative int", EntityMessage::FromInt(-1), 4294967295u},
        {"kind 9", OfKind(9, -2), 4294967294u},
        {"real truncates", EntityMessage::FromFloat(3.99f), 3u},
        {"real -1.5 wraps", EntityMessage::FromFloat(-1.5f), 4294967295u},
        {"real beyond 2^32 wraps", EntityMessage::FromFloat(5.0e9f), 705032704u},
        {"infinite", EntityMessage::FromFloat(Inf), 0u},
        {"NaN", EntityMessage::FromFloat(NaN), 0u},
        {"kind 8", OfKind(8, 5), 0u},
        {"text", EntityMessage::FromText("5"), 0u},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message.GetUInt(), c.expected) << c.name;
}

TEST(EntityMessage, ToStringByKind) {
    struct Case {
        const char* name;
        EntityMessage message;
        const char* expected;
    };
    // A real with no fraction prints like an integer, others with six decimals. A point applies
    // this to each coordinate by itself, hence "3,4.500000". Kind 9 answers GetInt but has no text
    // form.
    const Case cases[] = {
        {"text", EntityMessage::FromText("on_attack"), "on_attack"},
        {"true", EntityMessage::FromBool(true), "true"},
        {"false", EntityMessage::FromBool(false), "false"},
        {"int", EntityMessage::FromInt(-3), "-3"},
        {"integral real", EntityMessage::FromFloat(3.0f), "3"},
        {"real", EntityMessage::FromFloat(4.5f), "4.500000"},
        {"point", EntityMessage::FromPoint(vec2<float>(3.0f, 4.5f)), "3,4.500000"},
        {"cell", EntityMessage::FromCell(vec2<int>(-2, 7)), "-2,7"},
        {"kind 9", OfKind(9, 12), ""},
        {"empty", EntityMessage(), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.message.ToString(), c.expected) << c.name;
}

TEST(EntityMessage, PayloadLayoutAndCopy) {
    const EntityMessage cell = EntityMessage::FromCell(vec2<int>(3, 4));
    EXPECT_EQ(cell.kind, 5);
    // A cell is built from integers but stored as floats, which is why GetPoint can read it and
    // why the check on bytes 4 to 7 below finds 4.0f.
    EXPECT_EQ(cell.GetPoint(), vec2<float>(3.0f, 4.0f));
    // The point's floats fill the first eight bytes.
    float y = 0.0f;
    // Copying the bytes avoids reading a float through a pointer into a byte array, which
    // alignment and aliasing rules do not allow.
    std::memcpy(&y, cell.values + 4, sizeof y);
    EXPECT_EQ(y, 4.0f);
    EXPECT_EQ(EntityMessage::FromBool(true).values[0], 1);
    EXPECT_EQ(EntityMessage::FromInt(7).kind, 2);

    EntityMessage original = EntityMessage::FromText("dig");
    // Each slot gets its own value, 0, 11, 22 and so on, so the byte comparison would notice a
    // slot that was lost or swapped in the copy.
    for (int slot = 0; slot < EntityMessage::SLOTS; ++slot) original.SetIntAt(slot, slot * 11);
    const EntityMessage copy = original;
    EXPECT_EQ(copy.kind, 4);
    EXPECT_EQ(copy.text, "dig");
    EXPECT_EQ(std::memcmp(copy.values, original.values, EntityMessage::VALUE_BYTES), 0);

    // Slots outside the 16 bytes read 0 and write nothing.
    EntityMessage m;
    // Slots are four bytes wide, so 0 to 3 fill the payload and 4 is the first index past its end.
    m.SetIntAt(4, 99);
    m.SetIntAt(-1, 99);
    EXPECT_EQ(m.IntAt(4), 0);
    // Also shows that a new message starts with all its bytes at zero.
    for (uint8_t b : m.values) EXPECT_EQ(b, 0);
}

// Records what reaches HandleMessage; answers no queries of its own.
struct Listener : MsgExchange {
    // Stores copies of both arguments, so the tests can look at them after the call has returned.
    // QueryValue is left alone on purpose, so that the inherited default can be tested.
    void HandleMessage(const std::string& key, const EntityMessage& value) override {
        keys.push_back(key);
        values.push_back(value);
    }
    std::vector<std::string> keys;
    std::vector<EntityMessage> values;
};

TEST(MsgExchange, SignalArrivesAsIntegerZeroMessage) {
    Listener listener;
    MsgExchange& exchange = listener;
    // OnSignal is not overridden. The base version builds an integer message holding 0 and passes
    // it to HandleMessage, so a receiver needs only the one handler for signals and messages.
    exchange.OnSignal("dig");
    ASSERT_EQ(listener.keys, std::vector<std::string>{"dig"});
    EXPECT_EQ(listener.values[0].kind, 2);
    EXPECT_EQ(listener.values[0].GetInt(-1), 0);
    EXPECT_TRUE(listener.values[0].text.empty());
}

TEST(MsgExchange, DefaultsIgnoreMessagesAndAnswerEmpty) {
    Listener listener;
    const EntityMessage answer = listener.QueryValue("on_attack");
    // Kind 0 is the empty message, the same kind a default-constructed one has, and callers can
    // test for it to see that there was no answer.
    EXPECT_EQ(answer.kind, 0);
    EXPECT_TRUE(answer.text.empty());

    // The base class can be used by itself. Its handler accepts messages and drops them.
    MsgExchange plain;
    plain.OnSignal("dig");
    plain.HandleMessage("dig", EntityMessage::FromInt(1));
    EXPECT_EQ(plain.QueryValue("dig").kind, 0);
}

}  // namespace
