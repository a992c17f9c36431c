// SPDX-License-Identifier: MIT
// The data base converters' shared pieces: AppleWorks dates and times both
// ways, numbers as dBase writes them, and a source that cannot be read twice.
#include <gtest/gtest.h>

#include "conversions/convert_db.h"
#include "model/db_values.h"
#include "support.h"
#include "support/appleworks_text.h"

namespace {

TEST(DataBaseValues, DatesAndTimesBothWays) {
    struct {
        const char* coded;
        const char* written; // YYYYMMDD
        bool calendar;
    } const dates[] = {
        {"\xC0"
         "87L 5",
         "19871205", true}, // two digits, blank-padded day
        {"\xC0"
         "00B22",
         "00000222", false}, // year unknown
        {"\xC0"
         "57L 0",
         "19571200", false}, // day 0, as a real file holds
        {"\xC2"
         "2016E24",
         "20160524", true},
        {"\xC2"
         "1900B28",
         "19000228", true},
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(d.written);
        conv::aw_date date;
        ASSERT_TRUE(conv::decode_date(d.coded, date));
        char text[9];
        conv::format_date(date, text);
        EXPECT_STREQ(text, d.written);
        EXPECT_EQ(conv::is_calendar_date(date), d.calendar);
        conv::aw_date back;
        ASSERT_TRUE(conv::parse_date(text, back));
        EXPECT_EQ(conv::encode_date(back), d.coded) << "written as AppleWorks writes it";
    }
    for (const char* not_a_date : {"\xC0"
                                   "87M 5",
                                   "\xC0"
                                   "8xL 5",
                                   "\xC0"
                                   "87L5",
                                   "87L 5",
                                   "\xC0"
                                   "87L 55",
                                   "\xC2"
                                   "16E24"}) {
        conv::aw_date date;
        EXPECT_FALSE(conv::decode_date(not_a_date, date)) << not_a_date;
    }
    EXPECT_FALSE(conv::is_calendar_date({1900, 2, 29}));
    EXPECT_TRUE(conv::is_calendar_date({2000, 2, 29}));
    conv::aw_date parsed;
    EXPECT_FALSE(conv::parse_date("19871305", parsed));
    EXPECT_FALSE(conv::parse_date("1987120", parsed));

    unsigned hour = 0, minute = 0;
    ASSERT_TRUE(conv::decode_time("\xD4X59", hour, minute));
    EXPECT_EQ(conv::encode_time(hour, minute), "\xD4X59");
    char hhmm[6];
    conv::format_time(hour, minute, hhmm);
    EXPECT_STREQ(hhmm, "23:59");
    EXPECT_TRUE(conv::parse_time("00:00", hour, minute));
    for (const char* bad : {"24:00", "12:60", "1:00", "12.00"})
        EXPECT_FALSE(conv::parse_time(bad, hour, minute)) << bad;
    EXPECT_FALSE(conv::decode_time("\xD4Y00", hour, minute));
}

// A value from a record: the usual dates and times are read a shorter way
// than decode_date() and decode_time(), and must come out as those do.
TEST(DataBaseValues, CodedValuesOfARecordComeOutAsWritten) {
    using conv::value_kind;
    struct {
        std::string_view raw;
        value_kind kind;
        std::string_view text;
    } const cases[] = {
        {"\xC0"
         "87L 5",
         value_kind::date, "19871205"},
        {"\xC0"
         "00B22",
         value_kind::date, "00000222"},
        {"\xC2"
         "2016E24",
         value_kind::date, "20160524"},
        {"\xD4"
         "A00",
         value_kind::time, "00:00"},
        {"\xD4"
         "K07",
         value_kind::time, "10:07"},
        {"\xD4"
         "X59",
         value_kind::time, "23:59"},
        {"  Oak  ", value_kind::text, "Oak"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        conv::db_value v;
        conv::read_appleworks_value(c.raw, v);
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.text, c.text);
    }
    for (std::string_view no_time : {"\xD4"
                                     "Y00",
                                     "\xD4"
                                     "A60",
                                     "\xD4"
                                     "A5x",
                                     "\xD4"
                                     "A0"}) {
        conv::db_value v;
        conv::read_appleworks_value(no_time, v);
        EXPECT_NE(v.kind, value_kind::time) << no_time.substr(1);
    }
}

TEST(DataBaseValues, NumbersAsDbaseHasThem) {
    conv::number_parts n;
    ASSERT_TRUE(conv::parse_number("-12.50", n));
    EXPECT_TRUE(n.negative);
    EXPECT_EQ(n.whole, "12");
    EXPECT_EQ(n.fraction, "50");
    for (const char* yes : {"0", "7", "0.25", "1732", "1234567890123", "-98765432.125"})
        EXPECT_TRUE(conv::parse_number(yes, n)) << yes;
    // Leading zeros (ZIP codes), signs and bare points stay text.
    for (const char* no : {"", "-", "02134", "+5", ".5", "5.", "1,000", "1e5", "1 2", "12a",
                           "12345678x", "1234x678", "123456789:"})
        EXPECT_FALSE(conv::parse_number(no, n)) << no;
}

TEST(DataBaseValues, SevenBitTextCountsAUtf8SequenceAsOne) {
    std::string out;
    EXPECT_EQ(conv::append_seven_bit("na\xC3\xAFve \xE6\x99\xAE\x01!\xFF", out), 4u);
    EXPECT_EQ(out, "na?ve ?\?!?");
}

// Reads like a pipe: once.
class once_source final : public conv::byte_source {
  public:
    explicit once_source(std::string bytes) : bytes_(std::move(bytes)), in_(bytes_) {}
    long read(unsigned char* buf, std::size_t size) override { return in_.read(buf, size); }

  private:
    std::string bytes_;
    conv::memory_source in_;
};

TEST(DataBaseValues, TwoPassConversionsRefuseASourceThatCannotRewind) {
    once_source in(convtest::ReadSample("presidnt.adb"));
    conv::string_sink out;
    conv::result r = conv::adb_to_dbf(in, out);
    EXPECT_EQ(r.code, conv::status::cannot_reread);
    char why[256];
    conv::describe(r, why, sizeof why);
    EXPECT_STREQ(why, "cannot be read twice (it is not a regular file)");
}

} // namespace
