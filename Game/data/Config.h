// The tuning parameters of "data/world.xml": the lengths of day and night,
// dwarf needs, task and path budgets, tree, plant and weather timings, the
// shape of generated hills, start money and more. Gameplay code reads the
// fields directly; each is named by its parameter.
#pragma once

#include <cstdint>
#include <string>

#include "data/ValueRange.h"
#include "framework/core/IInstance.h"
#include "framework/core/ReferenceCount.h"

// X(type, name) for each parameter in file order; INT fields hold the number
// truncated toward zero, PAIR fields a rounded low-high pair.
#define TOLVANE_CONFIG_PARAMETERS(X) \
    X(INT, workerruntotaltimelimit) \
    X(INT, workerrunperpointtimelimit) \
    X(FLOAT, invalidtasklifetime) \
    X(INT, chanceofbreak) \
    X(FLOAT, directcontrolspeedratio) \
    X(FLOAT, satietydecrement) \
    X(FLOAT, satietydecrementrun) \
    X(FLOAT, breakagaintime) \
    X(FLOAT, newtreeinterval) \
    X(INT, maxtreecountprocent) \
    X(INT, chanceneartreeprocent) \
    X(INT, radiusneartree) \
    X(FLOAT, treesgrowthtime) \
    X(INT, newtreenearhomeradius) \
    X(INT, newtreenearhomechanceprocent) \
    X(INT, treesnearhome) \
    X(INT, newtreenearhomecount) \
    X(INT, maxtreeheightoverhorizont) \
    X(INT, workerfeardistancefromdoor) \
    X(FLOAT, housechecktime) \
    X(INT, housecheckcount) \
    X(INT, houseeffectfor) \
    X(INT, houseminarea) \
    X(FLOAT, resttimeinterval) \
    X(FLOAT, respawnworkertimeinterval) \
    X(FLOAT, respawnworkertimefreq) \
    X(FLOAT, doagaintime) \
    X(FLOAT, eatbetweentime) \
    X(FLOAT, dynamicrevalidtime) \
    X(FLOAT, eventvalidtimebattle) \
    X(FLOAT, eventvalidtimebuildhouse) \
    X(FLOAT, eventvalidtimecrashhouse) \
    X(FLOAT, eventvalidtimehunger) \
    X(FLOAT, eventrepeat) \
    X(FLOAT, daytime) \
    X(FLOAT, nighttime) \
    X(FLOAT, risefalltime) \
    X(INT, blocksize) \
    X(TEXT, debugpath) \
    X(FLOAT, autosavetime) \
    X(INT, housetotemradius) \
    X(FLOAT, waterslowdown) \
    X(PAIR, mraindownfall) \
    X(PAIR, raindownfall) \
    X(PAIR, stormdownfall) \
    X(INT, itemscollectdistance) \
    X(INT, givemetaskdistance) \
    X(INT, pathcalciterations) \
    X(INT, pathcalccount) \
    X(INT, pathcalcwarehousesmax) \
    X(FLOAT, blinktime) \
    X(INT, blinkcount) \
    X(INT, resourcesize) \
    X(INT, maxmonoreseat) \
    X(INT, maxinseqdigcount) \
    X(INT, nofallheight) \
    X(INT, grovemaxnumber) \
    X(INT, grovebetweendistance) \
    X(PAIR, stormwidth) \
    X(PAIR, rainwidth) \
    X(PAIR, mrainwidth) \
    X(FLOAT, stormspeed) \
    X(FLOAT, rainspeed) \
    X(FLOAT, mrainspeed) \
    X(INT, liftcapacity) \
    X(FLOAT, pausegrownplant) \
    X(FLOAT, grownnewplanttime) \
    X(INT, grownnewplantdistance) \
    X(FLOAT, fearlistvalidtime) \
    X(INT, fearlistchangetaskcount) \
    X(FLOAT, fearexcludetasktime) \
    X(INT, manarestoretime) \
    X(INT, healtrestoretime) \
    X(INT, defaultmagicportaltime) \
    X(INT, radiusspeechnotool) \
    X(INT, cancelmisscount) \
    X(PAIR, mountainbase) \
    X(PAIR, mountainmaxheight) \
    X(PAIR, mountainelevation) \
    X(PAIR, mountaindirtheight) \
    X(PAIR, mountainrockbase) \
    X(PAIR, hillbase) \
    X(PAIR, hillmaxheight) \
    X(PAIR, hillelevation) \
    X(INT, tcoldline) \
    X(INT, tnormalline) \
    X(INT, thotline) \
    X(INT, minmoneystart) \
    X(INT, generosityratio) \
    X(INT, greeddegree) \
    X(INT, worldscrollspeed) \
    X(FLOAT, treefelledtime) \
    X(INT, beholderonblocks) \
    X(INT, diarymaxviewquests) \
    X(FLOAT, predefinedroomsareaprocent) \
    X(INT, shopstuffspawnintervalinrecipes) \
    X(FLOAT, questactivatedelay) \
    X(INT, skillscrollproportion) \
    X(INT, pathrecalcradius) \
    X(INT, monsterscrashmaxcount) \
    X(FLOAT, techtreev2baseprocent) \
    X(FLOAT, houseoutblocksdurabilityratio) \
    X(INT, skilltaskmincount)


class Config : public ReferenceCount, public IInstance<Config> {
public:
    // Unloaded: the numbers 0, the pairs (0, 0), the text empty.
    Config() = default;
    // Becomes the current Config and loads the file.
    explicit Config(const std::string& path);
    Config(const Config&) = delete;
    Config& operator=(const Config&) = delete;

    // The root's first "param" element and every sibling after it, whatever
    // its tag; names compare lower-cased; unknown names are ignored.
    void Load(const std::string& path);

#define TOLVANE_CONFIG_TYPE_INT int32_t
#define TOLVANE_CONFIG_TYPE_FLOAT float
#define TOLVANE_CONFIG_TYPE_PAIR IntRange
#define TOLVANE_CONFIG_TYPE_TEXT std::string
#define TOLVANE_CONFIG_FIELD(type, name) TOLVANE_CONFIG_TYPE_##type name{};
    TOLVANE_CONFIG_PARAMETERS(TOLVANE_CONFIG_FIELD)
#undef TOLVANE_CONFIG_FIELD

    // daytime + nighttime + 2 × risefalltime, computed after loading.
    float dayLength = 0.0f;
};

// A count for the panels: up to 999 as it is, above that in thousands with
// one decimal when it is not 0 ("1k", "1.5k", "12.3k").
std::string FormatThousands(int n);
std::string UInt64ToString(uint64_t value);
