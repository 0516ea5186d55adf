// Save strings and four-byte fields over engFile, on the recording engine's
// in-memory files.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "CoreFixtures.h"
#include "SaveTestKit.h"
#include "framework/core/SavedRange.h"
#include "framework/core/StreamHelpers.h"
#include "framework/core/engFile.h"

namespace {

using savetest::Bytes;

// Both directions go through one in-memory file at `path`: WriteWith() returns the bytes a writer
// produced, and Put() supplies bytes for a reader.
class StreamHelpers : public ::testing::Test {
protected:
    const std::wstring path = L"/user/stream.bin";

    // Opening for writing starts the file afresh, so the result holds just what this callback
    // wrote. The file is closed before its content is fetched.
    std::string WriteWith(const std::function<void(engFile&)>& write) {
        engFile file(path.c_str(), engFile::MODE_WRITE);
        EXPECT_TRUE(file.IsOpen());
        write(file);
        file.Close();
        return *world.engine.FileContent(path);
    }
    void Put(const std::string& bytes) { world.engine.PutFile(path, bytes); }

    coretest::FakeEngineWorld world;
    savetest::LogErrors log;
};

TEST_F(StreamHelpers, NumbersAreLittleEndianAndRoundTrip) {
    const std::string bytes = WriteWith([](engFile& f) {
        EXPECT_TRUE(WriteInt32(f, 0x01020304));
        EXPECT_TRUE(WriteInt32(f, -2));
        EXPECT_TRUE(WriteFloat(f, 1.0f));
        EXPECT_TRUE(WriteUInt8(f, 0xAB));
    });
    // 0x3F800000 is the bit pattern of 1.0f. The next check spells the bytes out, so the byte
    // order does not rest on the Bytes helper alone.
    EXPECT_EQ(bytes, Bytes().I32(0x01020304).I32(-2).U32(0x3F800000).U8(0xAB).data);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x04\x03\x02\x01", 4));

    engFile file(path.c_str(), engFile::MODE_MEMORY);
    int32_t a = 0;
    int32_t b = 0;
    float c = 0.0f;
    uint8_t d = 0;
    EXPECT_TRUE(ReadInt32(file, &a));
    EXPECT_TRUE(ReadInt32(file, &b));
    EXPECT_TRUE(ReadFloat(file, &c));
    EXPECT_TRUE(ReadUInt8(file, &d));
    EXPECT_EQ(a, 0x01020304);
    EXPECT_EQ(b, -2);
    EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(d, 0xAB);
    // A failed read must leave its target alone, so the starting value has to be one that no read
    // would produce here.
    int32_t untouched = 77;
    EXPECT_FALSE(ReadInt32(file, &untouched)) << "nothing left";
    EXPECT_EQ(untouched, 77);
}

TEST_F(StreamHelpers, SaveStringsRoundTripUpTo999Bytes) {
    // 999 is the longest text the writer takes. Its length field is then 1000, since the closing
    // zero is counted; the empty text is stored as length 1 and one zero.
    for (size_t length : {size_t{0}, size_t{1}, size_t{31}, size_t{999}}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'x');
        const std::string bytes = WriteWith([&](engFile& f) { EXPECT_TRUE(WriteString(f, text)); });
        EXPECT_EQ(bytes, Bytes().Str(text).data) << "length + 1, the bytes, one zero";

        engFile file(path.c_str(), engFile::MODE_MEMORY);
        // Not empty at the start, so that reading a text of length 0 shows it really replaces the
        // old value.
        std::string out = "previous";
        EXPECT_TRUE(ReadString(file, out));
        EXPECT_EQ(out, text);
        EXPECT_TRUE(file.IsEof());
    }
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(StreamHelpers, WriterRefusesWhatItsReaderWouldRefuse) {
    const std::string bytes = WriteWith([](engFile& f) {
        // With its zero this text would need a length of 1001, one more than ReadString() accepts.
        EXPECT_FALSE(WriteString(f, std::string(1000, 'y')));
        EXPECT_FALSE(WriteString(f, std::string(5000, 'y')));
    });
    EXPECT_EQ(bytes, "") << "nothing of a refused text reaches the file";
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], "WriteString() text of 1000 bytes is longer than 999, not written");
}

TEST_F(StreamHelpers, ReaderTakesLengthsUpTo1000AndTextBeforeTheFirstZero) {
    // The position shows how far a reader got. A stored length of 5 ends at 4 + 5 = 9 even when
    // the text stops at "ab", so the next field is read from the right place. A length out of
    // range is refused straight after its four bytes, at 4, while 1000 bytes without a zero are
    // read first and refused at 1004.
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        std::string out;  // "previous" when unchanged
        int position;     // where the stream stands afterwards; -1: not checked
    };
    const Case cases[] = {
        {"length 0 reads the empty text", Bytes().I32(0).data, true, "", 4},
        {"text ends at the first zero", Bytes().I32(5).Raw(std::string("ab\0cd", 5)).data, true, "ab", 9},
        {"no zero: all bytes", Bytes().I32(3).Raw("abc").data, true, "abc", 7},
        {"length 1000 is taken", Bytes().I32(1000).Raw(std::string(999, 'z')).U8(0).data, true,
         std::string(999, 'z'), 1004},
        // The writer refuses a text of 1000 bytes; the reader does too.
        {"1000 bytes without their zero refused", Bytes().I32(1000).Raw(std::string(1000, 'z')).data,
         false, "previous", 1004},
        {"length 1001 refused, text left unread", Bytes().I32(1001).Raw(std::string(1001, 'z')).data, false,
         "previous", 4},
        {"negative length refused", Bytes().I32(-1).Raw("abc").data, false, "previous", 4},
        {"text shorter than its length", Bytes().I32(10).Raw("abc").data, false, "previous", -1},
        {"no length at all", std::string("\x01\x00", 2), false, "previous", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put(c.bytes);
        engFile file(path.c_str(), engFile::MODE_MEMORY);
        std::string out = "previous";
        EXPECT_EQ(ReadString(file, out), c.ok);
        EXPECT_EQ(out, c.out);
        // For streams cut short just the result and the unchanged text are checked.
        if (c.position >= 0) {
            EXPECT_EQ(file.Tell(), c.position);
        }
    }
}

// The two directions differ: reading from a closed stream reports success and changes nothing,
// writing to one reports failure.
TEST_F(StreamHelpers, ClosedStreamReadsNothingAndWritesNothing) {
    engFile closed;
    int32_t value = 5;
    std::string text = "kept";
    EXPECT_TRUE(ReadInt32(closed, &value)) << "a loader keeps its defaults";
    EXPECT_TRUE(ReadString(closed, text));
    EXPECT_EQ(value, 5);
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(WriteString(closed, "x"));
    EXPECT_FALSE(WriteInt32(closed, 1));
}

TEST_F(StreamHelpers, WriteStringMakesBothWritesAndReportsAShortOne) {
    // The budget is the number of bytes the engine still accepts. Two of them cut the four-byte
    // length short, and the text write is attempted all the same.
    world.engine.writeBudget = 2;
    world.engine.ClearCalls();
    WriteWith([](engFile& f) { EXPECT_FALSE(WriteString(f, "abc")); });
    EXPECT_EQ(world.engine.CountOf("WriteFile"), 2u) << "the text is written even after a short length";

    // The length uses 4 of the 6 bytes, leaving 2 for the 4 bytes of "abc" and its zero.
    world.engine.writeBudget = 6;
    WriteWith([](engFile& f) { EXPECT_FALSE(WriteString(f, "abc")) << "the text write comes up short"; });
}

TEST_F(StreamHelpers, SavedNumbersOutsideTheirRangeAreRefusedWithALineNamingReaderAndField) {
    // Both ends belong to the range: 0 and 5 pass, and 6 is refused below.
    EXPECT_TRUE(SavedInRange("R::Load()", "count", 0, 0, 5));
    EXPECT_TRUE(SavedInRange("R::Load()", "count", 5, 0, 5));
    EXPECT_TRUE(SavedFiniteInRange("R::Load()", "timer", 2.5f, 0.0f, 2.5f));
    EXPECT_TRUE(log.lines.empty());

    EXPECT_FALSE(SavedInRange("R::Load()", "count", 6, 0, 5));
    EXPECT_FALSE(SavedInRange("R::Load()", "count", INT32_MIN, 0, 5));
    // NaN compares false with every number, so a test for "below the minimum or above the maximum"
    // alone would let it through.
    EXPECT_FALSE(SavedFiniteInRange("R::Load()", "timer", std::numeric_limits<float>::quiet_NaN(), -1.0f, 1.0f));
    EXPECT_FALSE(SavedFiniteInRange("R::Load()", "timer", std::numeric_limits<float>::infinity(), -1.0f, 1.0f));
    EXPECT_FALSE(SavedFiniteInRange("R::Load()", "timer", -1.5f, -1.0f, 1.0f));
    // Each of the five refusals logs one line, and the accepted values above log none. The value
    // is printed with the float's decimals, the bounds as whole numbers.
    ASSERT_EQ(log.lines.size(), 5u);
    EXPECT_EQ(log.lines[0], "R::Load() count of 6 is outside 0 to 5");
    EXPECT_EQ(log.lines[1], "R::Load() count of -2147483648 is outside 0 to 5");
    EXPECT_EQ(log.lines[4], "R::Load() timer of -1.500000 is outside -1 to 1");
}

}  // namespace
