/*
 * Checks the decision that turns probed hardware facts into an adapter kind, with no machine
 * involved: the facts are plain values and the status port is a lambda that counts its readings.
 * That count lets the tests pin how often the port is read as well as which kind comes out. The
 * table covers the order of the steps, a second test the exact length of the sync search, and the
 * last one which kinds count as monochrome.
 */
#include "editor/adapter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using editor::AdapterFacts;
using editor::AdapterKind;

constexpr std::uint16_t mono = 0x3B4;
constexpr std::uint16_t colour = 0x3D4;

// The facts are filled by position: controller base, whether the combination call answered and its
// code, then whether the EGA call answered, its mono flag and its switches. A row with code 0x04
// and switches 0x09 is settled by the EGA part and gives EgaColour.
struct ClassifyCase {
    const char* name;
    AdapterFacts facts;
    bool sync_toggles;
    AdapterKind want;
};

TEST(ClassifyAdapter, WalksTheAdapterTable) {
    const std::vector<ClassifyCase> cases = {
        {"Hercules: sync bit moves",
         {mono, false, 0, false, false, 0},
         true,
         AdapterKind::Hercules},
        {"MDA: nothing answers", {mono, false, 0, false, false, 0}, false, AdapterKind::Monochrome},
        {"CGA: colour controller, no calls",
         {colour, false, 0, false, false, 0},
         false,
         AdapterKind::Cga},
        {"sync bit ignored on a colour controller",
         {colour, false, 0, false, false, 0},
         true,
         AdapterKind::Cga},
        {"EGA on a mono monitor", {mono, false, 0, true, true, 0x0B}, false, AdapterKind::EgaMono},
        {"EGA on an enhanced colour monitor",
         {colour, false, 0, true, false, 0x09},
         false,
         AdapterKind::EgaColour},
        {"EGA, CGA-type monitor, colour mode",
         {colour, false, 0, true, false, 0x06},
         false,
         AdapterKind::EgaCgaMonitor},
        {"EGA, CGA-type monitor switches, mono mode: on to the last step",
         {mono, false, 0, true, true, 0x07},
         false,
         AdapterKind::Monochrome},
        {"EGA, CGA-type monitor switches, mono mode, colour controller",
         {colour, false, 0, true, true, 0x0E},
         false,
         AdapterKind::Cga},
        {"VGA colour", {colour, true, 0x08, true, false, 0x09}, false, AdapterKind::VgaColour},
        {"VGA colour code on a mono controller",
         {mono, true, 0x08, true, false, 0x09},
         false,
         AdapterKind::VgaMono},
        {"VGA mono", {mono, true, 0x07, true, true, 0x0B}, false, AdapterKind::VgaMono},
        {"VGA mono code on a colour controller",
         {colour, true, 0x07, true, false, 0x09},
         false,
         AdapterKind::VgaMonoOnColour},
        {"MCGA colour", {colour, true, 0x0C, false, false, 0}, false, AdapterKind::McgaColour},
        {"MCGA mono", {colour, true, 0x0B, false, false, 0}, false, AdapterKind::McgaMono},
        {"combination call with an EGA code falls to the EGA call",
         {colour, true, 0x04, true, false, 0x09},
         false,
         AdapterKind::EgaColour},
        {"combination call with an MDA code on a mono controller",
         {mono, true, 0x01, false, false, 0},
         false,
         AdapterKind::Monochrome},
    };
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.name);
        int reads = 0;
        // The count goes up first, so a toggling port gives 0x00, 0x80, 0x00 and so on: bit 7 has
        // changed by the second reading.
        const auto read = [&]() -> std::uint8_t {
            ++reads;
            return c.sync_toggles && reads % 2 == 0 ? 0x80 : 0x00;
        };
        EXPECT_EQ(editor::classify_adapter(c.facts, read), c.want);
        // A colour controller has to be classified without touching the status port, even when its
        // sync bit would move.
        if (c.facts.crtc_base != mono) {
            EXPECT_EQ(reads, 0);
        }
    }
}

TEST(ClassifyAdapter, HerculesSyncMustChangeWithin32768Readings) {
    const AdapterFacts facts{mono, false, 0, false, false, 0};
    // With 32767, the first 32767 readings are 0x00 and the last one allowed is 0x80, which is
    // just in time. With 32768 the change would come one reading too late. Both cases use up the
    // full 32768 readings.
    for (const auto& [changes_after, want] : std::vector<std::pair<int, AdapterKind>>{
             {32767, AdapterKind::Hercules}, {32768, AdapterKind::Monochrome}}) {
        SCOPED_TRACE(changes_after);
        int reads = 0;
        const auto read = [&]() -> std::uint8_t { return reads++ < changes_after ? 0x00 : 0x80; };
        EXPECT_EQ(editor::classify_adapter(facts, read), want);
        EXPECT_EQ(reads, 32768);
    }
    // Other bits moving do not count.
    int reads = 0;
    // Bits 0 and 3 flip at every reading while bit 7 stays clear, so the search must mask the
    // value rather than compare whole bytes.
    const auto read = [&]() -> std::uint8_t { return (reads++ & 1) ? 0x09 : 0x00; };
    EXPECT_EQ(editor::classify_adapter(facts, read), AdapterKind::Monochrome);
}

TEST(IsMono, MonochromeKinds) {
    // The loop goes by the numeric values of the enumeration, so renumbering the kinds can fail
    // this test even when the logic of is_mono is unchanged.
    for (int kind = 1; kind <= 11; ++kind) {
        const bool want = kind == 1 || kind == 2 || kind == 4 || kind == 6 || kind == 8;
        EXPECT_EQ(editor::is_mono(AdapterKind(kind)), want) << kind;
    }
}

}  // namespace
