// File dates: host modification times in local time, DOS's grain and range.

#include "platform/dos/dos_dates.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ctime>

#include "platform/dos/dos_files.h"
#include "tests/support/dos_error_print.h"
#include "tests/support/temp_drive.h"

namespace {

using dos::Error;
using test_support::TempDrive;

// Turns a local calendar time into host seconds. Going through the local zone makes the expected
// DOS stamps the same whatever zone the tests run in. tm counts years from 1900 and months from 0.
std::int64_t local_time(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime find out whether summer time applies on that date; a fixed 0 would shift
    // summer dates by an hour in many zones.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Sets the modification time and leaves the access time as it is. A failed ASSERT here returns
// from this helper alone; the calling test goes on.
void set_host_mtime(const std::string& path, std::int64_t seconds) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Modification time in whole seconds. EXPECT is used because ASSERT cannot return from a function
// with a value; if stat fails, the zeroed structure yields 0.
std::int64_t host_mtime(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mtim.tv_sec;
}

// DOS date word: years since 1980 in the top 7 bits, then 4 bits of month and 5 of day. 1980-01-01
// gives 0x0021 and 2024-02-29 gives 0x585D. Seven bits end at 1980 + 127 = 2107. Nothing is
// range-checked, which the test of refused stamps uses to build impossible dates.
constexpr std::uint16_t pack_date(int year, int month, int day) {
    return std::uint16_t(((year - 1980) << 9) | (month << 5) | day);
}
// DOS time word: 5 bits of hour, 6 of minute and 5 of seconds halved. 12:30:13 stores 6 for the
// seconds, 0x63C6, and reads back as 12:30:12.
constexpr std::uint16_t pack_time(int hour, int minute, int second) {
    return std::uint16_t((hour << 11) | (minute << 5) | (second / 2));
}

struct DateCase {
    int year, month, day, hour, minute, second;
    dos::DosDateTime stamp;  // {0, 0}: no valid DOS date
};

// The cases sit on both ends of the DOS range, one second outside and the first or last moment
// inside, plus odd seconds that must round down and a leap day.
const DateCase date_cases[] = {
    {1980, 1, 1, 0, 0, 0, {pack_date(1980, 1, 1), pack_time(0, 0, 0)}},
    {1979, 12, 31, 23, 59, 59, {0, 0}},
    {2107, 12, 31, 23, 59, 59, {pack_date(2107, 12, 31), pack_time(23, 59, 58)}},
    {2108, 1, 1, 0, 0, 0, {0, 0}},
    {1999, 12, 31, 12, 30, 13, {pack_date(1999, 12, 31), pack_time(12, 30, 12)}},
    {2024, 2, 29, 7, 5, 1, {pack_date(2024, 2, 29), pack_time(7, 5, 0)}},
    {1970, 1, 2, 0, 0, 0, {0, 0}},
};

TEST(DosDates, HostTimesAsDosStamps) {
    TempDrive tree;
    tree.write_file("F.TXT", "f");
    auto& files = tree.files();
    for (const DateCase& item : date_cases) {
        const std::int64_t when =
            local_time(item.year, item.month, item.day, item.hour, item.minute, item.second);
        const dos::DosDateTime stamp = dos::dos_stamp_from_host(when);
        EXPECT_EQ(stamp.date, item.stamp.date) << item.year << "-" << item.month;
        EXPECT_EQ(stamp.time, item.stamp.time) << item.year << "-" << item.month;
        // Validity follows the date word, not the time word: midnight has time 0 and is a good
        // stamp.
        EXPECT_EQ(dos::is_valid_dos_stamp(stamp), item.stamp.date != 0);

        // The same through find-first and an open handle.
        set_host_mtime(tree.host("F.TXT"), when);
        dos::FindData found;
        ASSERT_EQ(files.find_first("C:\\F.TXT", 0, found), Error::None);
        EXPECT_EQ(found.stamp.date, item.stamp.date);
        EXPECT_EQ(found.stamp.time, item.stamp.time);
        const auto handle = files.open("C:\\F.TXT", dos::Access::Read);
        ASSERT_TRUE(handle.ok());
        const auto got = files.get_file_time(handle.value);
        EXPECT_EQ(got.value.date, item.stamp.date);
        EXPECT_EQ(got.value.time, item.stamp.time);
        files.close(handle.value);
    }
}

TEST(DosDates, StampSetOnAnOpenFileIsItsDateAfterClose) {
    TempDrive tree;
    auto& files = tree.files();
    for (const DateCase& item : date_cases) {
        // Stamps of {0, 0} are refused by set_file_time, so these cases have nothing to apply.
        if (item.stamp.date == 0) continue;
        const auto handle = files.create("C:\\NEW.TXT");
        ASSERT_TRUE(handle.ok());
        ASSERT_EQ(files.write(handle.value, "before", 6).value, 6);
        ASSERT_EQ(files.set_file_time(handle.value, item.stamp), Error::None);
        // Writes after the stamp do not change it: close applies it last.
        ASSERT_EQ(files.write(handle.value, " after", 6).value, 6);
        // The handle already reports the new stamp, although a write came after it and the file is
        // still open.
        EXPECT_EQ(files.get_file_time(handle.value).value.date, item.stamp.date);
        ASSERT_EQ(files.close(handle.value), Error::None);
        // The host gets the time at DOS precision: second 59 comes back as 58, 13 as 12 and 1 as
        // 0.
        const std::int64_t expected = local_time(item.year, item.month, item.day, item.hour,
                                                 item.minute, item.second / 2 * 2);
        EXPECT_EQ(host_mtime(tree.host("NEW.TXT")), expected) << item.year;
        dos::FindData found;
        ASSERT_EQ(files.find_first("C:\\NEW.TXT", 0, found), Error::None);
        EXPECT_EQ(found.stamp.date, item.stamp.date);
        EXPECT_EQ(found.stamp.time, item.stamp.time);
    }
}

TEST(DosDates, StampsThatNameNoRealTimeAreRefused) {
    TempDrive tree;
    auto& files = tree.files();
    const auto handle = files.create("C:\\F.TXT");
    ASSERT_TRUE(handle.ok());
    // Every field here fits its bits, so the refusal has to come from the calendar: month 13, 29
    // February in a year that is no leap year, 31 April, day 0, hour 24, minute 60. The last entry
    // stores 30 in the seconds field, which would mean 60 seconds.
    const dos::DosDateTime bad[] = {
        {0, 0},
        {pack_date(2001, 13, 1), 0},
        {pack_date(2001, 2, 29), 0},
        {pack_date(2001, 4, 31), 0},
        {pack_date(2001, 1, 0), 0},
        {pack_date(2001, 1, 1), pack_time(24, 0, 0)},
        {pack_date(2001, 1, 1), pack_time(0, 60, 0)},
        {pack_date(2001, 1, 1), std::uint16_t(pack_time(0, 0, 0) | 30)},
    };
    for (const dos::DosDateTime& stamp : bad) {
        EXPECT_EQ(files.set_file_time(handle.value, stamp), Error::AccessDenied)
            << stamp.date << " " << stamp.time;
    }
    // The same handle still accepts a good stamp after all the refusals, and 2000 was a leap year.
    // The next line uses the same good stamp, so the handle number alone is to blame for its
    // error.
    EXPECT_EQ(files.set_file_time(handle.value, {pack_date(2000, 2, 29), 0}), Error::None);
    EXPECT_EQ(files.set_file_time(999, {pack_date(2000, 2, 29), 0}), Error::InvalidHandle);
    files.close(handle.value);
}

}  // namespace
