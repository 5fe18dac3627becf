// The record view over spans cut at every place, and the field reader at
// the edge of a body.
#include "scan/omfrecord.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/omf/omf_writer.h"

namespace {

omf::RecordView View(const std::string& bytes, std::size_t offset = 0) {
    return omf::RecordAt(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         offset);
}

TEST(RecordView, EachCutOfARecordSaysWhatIsThere) {
    // A record of a 4-byte body and its checksum, after two bytes of another.
    const std::string bytes = "xy" + omf::Record(0x96, "ABCD");
    struct Case {
        std::size_t size;
        omf::RecordFault fault;
        std::size_t bodySize;
    };
    const Case cases[] = {
        {2, omf::RecordFault::HeaderCut, 0}, {4, omf::RecordFault::HeaderCut, 0},
        {5, omf::RecordFault::BodyCut, 0},   {7, omf::RecordFault::BodyCut, 2},
        {9, omf::RecordFault::BodyCut, 4},   {10, omf::RecordFault::None, 4},
    };
    for (const Case& c : cases) {
        const std::string cut = bytes.substr(0, c.size);
        const omf::RecordView r = View(cut, 2);
        EXPECT_EQ(r.fault, c.fault) << c.size;
        EXPECT_EQ(r.bodySize, c.bodySize) << c.size;
        if (c.fault == omf::RecordFault::HeaderCut) continue;
        EXPECT_EQ(r.header.type, 0x96);
        EXPECT_EQ(r.header.length, 5);
        EXPECT_EQ(r.End(), 10u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.body), r.bodySize),
                  std::string("ABCD").substr(0, c.bodySize));
    }
    // An offset past the span, and a record whose length is 0 (no checksum).
    EXPECT_EQ(View(bytes, 11).fault, omf::RecordFault::HeaderCut);
    const std::string emptyRecord("\x88\x00\x00", 3);
    const omf::RecordView empty = View(emptyRecord);
    EXPECT_EQ(empty.fault, omf::RecordFault::None);
    EXPECT_EQ(empty.bodySize, 0u);
    // The largest length, in a span of 3 bytes.
    const std::string hugeHeader("\xA0\xFF\xFF", 3);
    const omf::RecordView huge = View(hugeHeader);
    EXPECT_EQ(huge.fault, omf::RecordFault::BodyCut);
    EXPECT_EQ(huge.End(), 3u + 0xFFFF);
}

TEST(FieldReader, AFieldPastTheBodyFailsAndEveryFieldAfterItIsEmpty) {
    const std::string body = std::string("\x85\x01", 2) + omf::Name("ab") + "\x7F";
    omf::FieldReader fields(reinterpret_cast<const unsigned char*>(body.data()), body.size());
    EXPECT_EQ(fields.Index(), 0x501u);
    EXPECT_EQ(fields.Name(), "ab");
    EXPECT_FALSE(fields.More());   // one stray byte left
    EXPECT_EQ(fields.Word(), 0u);  // two bytes wanted, one there
    EXPECT_TRUE(fields.Failed());
    EXPECT_EQ(fields.Byte(), 0u);
    EXPECT_EQ(fields.Name(), "");
    // A name whose length runs past the body.
    const std::string cut =
        "\x05"
        "abc";
    omf::FieldReader names(reinterpret_cast<const unsigned char*>(cut.data()), cut.size());
    EXPECT_EQ(names.Name(), "");
    EXPECT_TRUE(names.Failed());
}

}  // namespace
