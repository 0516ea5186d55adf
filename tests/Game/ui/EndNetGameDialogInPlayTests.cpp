// The match result dialog opened by the running game over the shipped
// content: rows and the balance they move, its timing, the awards of the
// level and the statistics a match earns on the online service.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PlayingGameFixture.h"
#include "data/LevelConfig.h"
#include "data/ResourceType.h"
#include "framework/core/TimerManager.h"
#include "framework/ui/engLayout.h"
#include "framework/ui/engLayoutText.h"
#include "net/Lobby.h"
#include "net/LobbyInstance.h"
#include "net/MatchStatistics.h"
#include "online/Credentials.h"
#include "online/TestHub.h"
#include "ui/EndNetGameDialog.h"

namespace resulttest {

// Counts the wins and result requests the dialog and the game pass on.
class CountingLobby : public Lobby {
public:
    void AddWin() override { ++wins; }
    void ShowResult() override { ++results; }
    int wins = 0;
    int results = 0;
};

// One number per row of the result, for each side; the index is the row.
struct Totals {
    float own[MATCH_TOTAL_COUNT];
    float opponent[MATCH_TOTAL_COUNT];
};

class ResultInPlayTest : public gametest::PlayingGameTest {
protected:
    // The level must be loaded and in play before the game can open the result over it. The lobby
    // is handed to LobbyInstance, and the fixture keeps a bare pointer to read the counters and
    // does not delete it.
    void SetUp() override {
        Load();
        Play();
        lobby = new CountingLobby();
        LobbyInstance::Instance()->SetLobby(lobby);
        ResetMatchStats();
        MatchType = MATCH_SINGLE;
    }
    // The match state, the service and the timers are global and would carry over into the next
    // test. The service is destroyed here in the body, before the hub it came from, which is a
    // member and goes later.
    ~ResultInPlayTest() override {
        MatchType = MATCH_NONE;
        MatchResult = MATCH_RESULT_UNDECIDED;
        MatchOver = 0;
        FoughtOpponent = false;
        ResetMatchStats();
        online::DestroyService();
        online::SelectBackend(nullptr);
        TimerManager::ClearInstance();
    }

    void SetTotals(const Totals& t) {
        for (int i = 0; i < MATCH_TOTAL_COUNT; ++i) {
            MatchTotals.own[i] = t.own[i];
            MatchTotals.opponent[i] = t.opponent[i];
        }
    }
    // Opens the dialog the way a match end does. Opening sets MatchOver and the mode, and a second
    // call with a result still up goes to the lobby. Tests that open several in turn therefore
    // reset the dialog, the mode and MatchOver between cases.
    EndNetGameDialog* Open(int matchType) {
        MatchType = matchType;
        game->OpenEndNetGameDialog();
        EXPECT_EQ(game->mode, GameMode::EndNetGame);
        return game->endNetGameDialog.Get();
    }
    // The program's frame: the game's update, then the timers.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            // The timers bring the rows and the game's update moves the bar and the banner, so a
            // frame needs both.
            game->Update(FRAME);
            TimerManager::Instance()->Update(FRAME);
        }
    }
    engLayoutObject* Find(EndNetGameDialog* d, const char* var) { return d->GetLayout()->FindObject(var); }
    bool Visible(EndNetGameDialog* d, const char* var) {
        engLayoutObject* o = Find(d, var);
        return o && o->GetFlag(engLayoutObject::FLAG_VISIBLE);
    }
    // A hub player signed in as the current service.
    online::Service* SignedInService() {
        // The backend must be chosen before the service is created from it, and the sign-in is
        // complete only after a processed frame.
        online::SelectBackend(hub.Factory());
        online::Service* s = online::CreateService();
        s->Start(online::Credentials{});
        s->RequestSignIn();
        s->ProcessFrame();
        return s;
    }
    static std::string TextOf(engLayoutObject* o) {
        auto* text = dynamic_cast<engLayoutText*>(o);
        if (!text) return "<none>";
        // The texts fill their first argument; here plain digits and signs.
        std::string out;
        for (const wchar_t* c = text->GetArgument(1); *c; ++c) out += static_cast<char>(*c);
        return out;
    }
    // Entries of an award row: their count texts.
    static std::vector<std::string> Counts(engLayoutObject* row) {
        std::vector<std::string> out;
        // A null row gives an empty list, so a missing row compares the same as one without
        // entries.
        for (int i = 0; row && i < row->GetChildCount(); ++i) out.push_back(TextOf(row->GetChild(i)->FindByVar("count")));
        return out;
    }

    online::TestHub hub;
    CountingLobby* lobby = nullptr;
};

// The target is the player's weighted sum over both sides' sum, taken over the rows so far; with
// nothing on either side it is 0.5. In the third case 10 x 3 = 30 stands against 10 x 3, then 10 x
// 2, then 10 x 1, which gives 30/30, 30/60, 30/80 and 30/90 row by row. Competitive matches ignore
// the sums and follow the match result.
TEST_F(ResultInPlayTest, EachRowMovesTheTargetByItsWeightedTotals) {
    struct Case {
        const char* name;
        int matchType;
        int matchResult;
        Totals totals;
        // Targets after rows 0..4; row 5 is checked apart when it may lean.
        float targets[5];
        // When set, the last target is one of two values and lastTarget is not read.
        bool lastRowLeans;
        float lastTarget;
    };
    const Case cases[] = {
        {"kills against chests: the heavier row wins, then a tie", MATCH_SINGLE, MATCH_RESULT_UNDECIDED,
         {{2, 0, 0, 0, 0, 0}, {0, 3, 0, 0, 0, 0}}, {1.0f, 0.5f, 0.5f, 0.5f, 0.5f}, true, 0},
        {"nothing at all stays even, then leans", MATCH_SINGLE, MATCH_RESULT_UNDECIDED,
         {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f}, true, 0},
        {"weights 3, 3, 2, 1 for the small rows", MATCH_COOPERATIVE, MATCH_RESULT_UNDECIDED,
         {{0, 0, 10, 0, 0, 0}, {0, 0, 0, 10, 10, 10}},
         {0.5f, 0.5f, 1.0f, 0.5f, 30.0f / 80.0f}, false, 30.0f / 90.0f},
        {"a competitive victory leans fully left from the first row", MATCH_COMPETITIVE, MATCH_RESULT_VICTORY,
         {{0, 0, 0, 0, 0, 0}, {9, 9, 9, 9, 9, 9}}, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, false, 1.0f},
        {"a competitive defeat leans fully right whatever the rows", MATCH_COMPETITIVE, MATCH_RESULT_DEFEAT,
         {{9, 9, 9, 9, 9, 9}, {0, 0, 0, 0, 0, 0}}, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatchOver = 0;
        SetTotals(c.totals);
        MatchResult = c.matchResult;
        EndNetGameDialog* d = Open(c.matchType);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->gameMode, c.matchType);
        EXPECT_FLOAT_EQ(d->targetShare, 0.5f);
        EXPECT_EQ(d->step, -1);
        for (int row = 0; row < 5; ++row) {
            // Called directly, one call per row, so no time has to pass and the bar's own movement
            // plays no part.
            d->OnStatsTimer();
            EXPECT_NEAR(d->targetShare, c.targets[row], 1e-5f) << "row " << row;
        }
        d->OnStatsTimer();
        if (c.lastRowLeans) {
            // A bar that is exactly even after the last row is tipped by 0.01 to either side, so
            // that there is a winner. Both sides are accepted.
            EXPECT_TRUE(d->targetShare == 0.49f || d->targetShare == 0.51f) << d->targetShare;
        } else {
            EXPECT_NEAR(d->targetShare, c.lastTarget, 1e-5f);
        }
        game->endNetGameDialog.Reset();
        game->mode = GameMode::Play;
    }
}

// A row comes every 1.3 s and the final step is the seventh tick, at 7 x 1.3 = 9.1 s. The checks
// sit 0.05 s either side of a tick: step 0 is not there at 1.25 s but is at 1.35 s, and step 6 is
// missing at 9.05 s but there at 9.15 s.
TEST_F(ResultInPlayTest, RowsComeEveryPeriodAndTheFinalStepAtNinePointOneSeconds) {
    SetTotals({{5000, 0, 0, 0, 0, 0}, {0, 3, 0, 0, 0, 0}});
    EndNetGameDialog* d = Open(MATCH_SINGLE);
    EXPECT_FALSE(Visible(d, "content"));
    EXPECT_FALSE(Visible(d, "close"));
    Frames(75);  // 1.25 s
    EXPECT_EQ(d->step, -1);
    Frames(6);  // 1.35 s
    EXPECT_EQ(d->step, 0);
    // The banner has arrived by now: the rows show.
    EXPECT_TRUE(Visible(d, "content"));
    EXPECT_TRUE(Visible(d, "avas"));
    Frames(60);  // the count of row 0 has ended on its value, not short of it
    EXPECT_EQ(TextOf(d->ownRows->GetChild(0)->GetChild(1)), "5000");
    EXPECT_EQ(TextOf(d->opponentRows->GetChild(0)->GetChild(1)), "0");
    // 2.35 s have passed and the second row comes at 2.6 s, so its text is still empty.
    EXPECT_EQ(TextOf(d->ownRows->GetChild(1)->GetChild(1)), "");
    EXPECT_GT(d->share, 0.5f);
    // The percentage is the moving share rounded to the nearest whole number, not the target it
    // moves to.
    EXPECT_EQ(TextOf(Find(d, "left_procent")), std::to_string(static_cast<int>(d->share * 100.0f + 0.5f)) + "%");
    Frames(402);  // 9.05 s
    EXPECT_EQ(d->step, 5);
    EXPECT_FALSE(Visible(d, "close"));
    Frames(6);  // 9.15 s
    EXPECT_EQ(d->step, 6);
    EXPECT_TRUE(Visible(d, "close"));
    // Exactly one of the two winner marks shows.
    EXPECT_NE(Visible(d, "left_winner"), Visible(d, "right_winner"));
    // The final step ends the timer, so no further tick follows.
    EXPECT_EQ(TimerManager::Instance()->FindTimer(EndNetGameDialog::TIMER_NAME), nullptr);
}

TEST_F(ResultInPlayTest, ThePlayersNamesShowAsTheyAreTyped) {
    OwnPlayerName = "Ana";
    // Holds both colour markup and an argument mark, either of which would change the text if it
    // were read as part of the format.
    OpponentName = "<color=ff0000>Bo</color> %2";
    EndNetGameDialog* d = Open(MATCH_COMPETITIVE);
    auto* left = dynamic_cast<engLayoutText*>(Find(d, "left_nick"));
    auto* right = dynamic_cast<engLayoutText*>(Find(d, "right_nick"));
    ASSERT_TRUE(left && right);
    EXPECT_EQ(std::wstring(left->GetArgument(1)), L"Ana");
    // Markup in a name is not read: the runs hold its text whole.
    std::wstring shown;
    // The runs are what the text is drawn from. Had the tags been read as markup they would be
    // missing here.
    for (const engLayoutText::Run& run : right->GetRuns()) shown += run.text;
    EXPECT_NE(shown.find(L"<color=ff0000>Bo</color>"), std::wstring::npos) << testsupport::Narrow(shown);
    // The names are global and are not among the things the fixture puts back.
    OwnPlayerName.clear();
    OpponentName.clear();
}

TEST_F(ResultInPlayTest, WithoutItsBannerTheRowsStillRunAndAReleasedResultStopsItsTimer) {
    EndNetGameDialog* d = Open(MATCH_SINGLE);
    engLayoutObject* spine = Find(d, "spine");
    ASSERT_NE(spine, nullptr);
    // Passing false leaves the object to the caller, who deletes it. The dialog must then manage
    // without its banner.
    spine->GetParent()->RemoveChild(spine, false);
    delete spine;
    // 100 frames are about 1.67 s, past the first row at 1.3 s and before the second at 2.6 s.
    Frames(100);
    EXPECT_EQ(d->step, 0);
    EXPECT_FALSE(Visible(d, "content")) << "no banner, no arrival";
    // Released halfway: the timer must not call into the gone dialog.
    game->endNetGameDialog.Reset();
    game->mode = GameMode::Play;
    // Ten seconds, longer than the 9.1 s the whole result would have taken, so every tick that was
    // still due would have come.
    Frames(600);
    EXPECT_EQ(TimerManager::Instance()->FindTimer(EndNetGameDialog::TIMER_NAME), nullptr);
}

// In a single game planets 5, 6 and 7 show the elf, the lord and the orc, and another planet shows
// no avatar. Against or beside another player the planet doesn't matter and the enemy picture
// shows.
TEST_F(ResultInPlayTest, TheAvatarOfASingleGameFollowsThePlanet) {
    struct Case {
        int matchType;
        int planet;
        bool enemy, elf, lord, orc;
    };
    const Case cases[] = {
        {MATCH_SINGLE, 5, false, true, false, false},   {MATCH_SINGLE, 6, false, false, true, false},
        {MATCH_SINGLE, 7, false, false, false, true},   {MATCH_SINGLE, 1, false, false, false, false},
        {MATCH_COMPETITIVE, 6, true, false, false, false}, {MATCH_COOPERATIVE, 5, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.matchType) + " on planet " + std::to_string(c.planet));
        MatchOver = 0;
        // Set before opening, because the avatar is chosen then.
        LevelConfig::Instance()->planetId = c.planet;
        EndNetGameDialog* d = Open(c.matchType);
        EXPECT_EQ(Visible(d, "ava_enemy"), c.enemy);
        EXPECT_EQ(Visible(d, "ava_elf"), c.elf);
        EXPECT_EQ(Visible(d, "ava_lord"), c.lord);
        EXPECT_EQ(Visible(d, "ava_orc"), c.orc);
        game->endNetGameDialog.Reset();
        game->mode = GameMode::Play;
    }
}

TEST_F(ResultInPlayTest, SharedAwardsSplitByTheShareAndTheFourthGrantTakesTheSecondRow) {
    LevelConfig* level = LevelConfig::Instance();
    level->awards.clear();
    // An entry holds the resource names, the count and whether the winner takes it whole. Entries
    // marked false are split by the share, each side rounded by itself, so the two parts may add
    // up to more than the count: 10 gives 8 and 3.
    level->awards.push_back({{"wood"}, 10, false});
    level->awards.push_back({{"stone"}, 2, false});
    level->awards.push_back({{"wood"}, 4, true});
    level->awards.push_back({{"stone"}, 1, false});
    // A name that no resource has, and an entry without names, add nothing to either side.
    level->awards.push_back({{"no_such_resource"}, 5, false});
    level->awards.push_back({{}, 5, false});
    const ResourceType* wood = FindResourceByName(HashStringBase<32>("wood"));
    const ResourceType* stone = FindResourceByName(HashStringBase<32>("stone"));
    ASSERT_TRUE(wood && stone);
    EndNetGameDialog* d = Open(MATCH_SINGLE);
    for (int row = 0; row < 6; ++row) d->OnStatsTimer();
    // The seventh call gives out the awards by the share as it stands, so it is set by hand after
    // the six rows.
    d->share = 0.75f;
    d->OnStatsTimer();
    // 10 x 0.75 = 7.5 and 10 x 0.25 = 2.5 both round up; the winner's 4 is whole.
    EXPECT_EQ(Counts(Find(d, "aw_left")), (std::vector<std::string>{"8", "2", "4"}));
    EXPECT_EQ(Counts(Find(d, "aw_left2")), (std::vector<std::string>{"1"}));
    // 2 x 0.25 = 0.5 gives 1; 1 x 0.25 rounds to 0 and is not shown.
    EXPECT_EQ(Counts(Find(d, "aw_right")), (std::vector<std::string>{"3", "1"}));
    EXPECT_EQ(Counts(Find(d, "aw_right2")), std::vector<std::string>{});
    EXPECT_FALSE(Visible(d, "aw_right2"));
    EXPECT_TRUE(Visible(d, "aw_left2"));
    // Only the player's own side is counted: 8 + 4 wood and 2 + 1 stone.
    EXPECT_EQ(MatchResourceCounter[wood->index], 12);
    EXPECT_EQ(MatchResourceCounter[stone->index], 3);
    EXPECT_TRUE(Visible(d, "left_winner"));
    EXPECT_FALSE(Visible(d, "right_winner"));
}

TEST_F(ResultInPlayTest, ACooperativeMatchLostOnTheBarStillCountsAsAVictory) {
    online::Service* service = SignedInService();
    // Everything for the other side takes the target to 0, so the bar is lost as clearly as it can
    // be.
    SetTotals({{0, 0, 0, 0, 0, 0}, {5, 5, 5, 5, 5, 5}});
    MatchResult = MATCH_RESULT_UNDECIDED;
    EndNetGameDialog* d = Open(MATCH_COOPERATIVE);
    EXPECT_EQ(MatchOver, 1);
    for (int row = 0; row < 6; ++row) d->OnStatsTimer();
    // The share moves to its target over frames, and none pass here, so it is put there directly.
    d->share = d->targetShare;
    d->OnStatsTimer();
    EXPECT_TRUE(Visible(d, "right_winner"));
    // In a co-operative match the result is a victory whatever the bar says. The lobby's count
    // goes by the bar, so it stays at 0 while both statistics rise.
    EXPECT_EQ(MatchResult, MATCH_RESULT_VICTORY);
    EXPECT_EQ(service->GetStatInt("stat_ach_great_explorer"), 1);
    EXPECT_EQ(service->GetStatInt("stat_ach_great_conqueror"), 1);
    EXPECT_EQ(lobby->wins, 0);
}

TEST_F(ResultInPlayTest, OnlyAWinOnTheBarOutsideCompetitiveMatchesCountsForTheLobby) {
    struct Case {
        const char* name;
        int matchType;
        float finalShare;
        int wins;
    };
    const Case cases[] = {
        {"single game won", MATCH_SINGLE, 0.6f, 1},
        {"single game lost", MATCH_SINGLE, 0.4f, 0},
        {"co-operative won", MATCH_COOPERATIVE, 0.51f, 1},
        {"competitive won: the lobby counts it elsewhere", MATCH_COMPETITIVE, 1.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lobby->wins = 0;
        MatchOver = 0;
        // The result is a victory in each case, so the wins can differ only by the bar and the
        // kind of match.
        MatchResult = MATCH_RESULT_VICTORY;
        EndNetGameDialog* d = Open(c.matchType);
        for (int row = 0; row < 6; ++row) d->OnStatsTimer();
        // Overwrites the share after the rows have run, so the totals have no say in who wins.
        d->share = c.finalShare;
        d->OnStatsTimer();
        EXPECT_EQ(lobby->wins, c.wins);
        game->endNetGameDialog.Reset();
        game->mode = GameMode::Play;
    }
}

TEST_F(ResultInPlayTest, MatchStatisticsReachTheServiceOnlyWhenItIsThere) {
    struct Case {
        const char* name;
        int matchType;
        int matchResult;
        int alpha, explorer, conqueror;
    };
    const Case cases[] = {
        {"competitive victory", MATCH_COMPETITIVE, MATCH_RESULT_VICTORY, 1, 1, 0},
        {"competitive defeat", MATCH_COMPETITIVE, MATCH_RESULT_DEFEAT, 0, 0, 0},
        {"single game won on the bar", MATCH_SINGLE, MATCH_RESULT_UNDECIDED, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own service and destroys it at its end. The expected numbers belong
        // to one case alone: the second expects 0 where the first expected 1.
        online::Service* service = SignedInService();
        MatchOver = 0;
        MatchResult = c.matchResult;
        SetTotals({{5, 5, 5, 5, 5, 5}, {0, 0, 0, 0, 0, 0}});
        EndNetGameDialog* d = Open(c.matchType);
        for (int row = 0; row < 6; ++row) d->OnStatsTimer();
        d->share = d->targetShare;
        d->OnStatsTimer();
        // The first statistic rises only with a competitive victory, the second with a win of
        // either kind shown here, and the third with neither; that one belongs to co-operative
        // matches.
        EXPECT_EQ(service->GetStatInt("stat_ach_alpha_dwarf"), c.alpha);
        EXPECT_EQ(service->GetStatInt("stat_ach_great_explorer"), c.explorer);
        EXPECT_EQ(service->GetStatInt("stat_ach_great_conqueror"), c.conqueror);
        game->endNetGameDialog.Reset();
        game->mode = GameMode::Play;
        online::DestroyService();
    }
    // Without a service the result still stands; nothing is asked of it.
    MatchOver = 0;
    EndNetGameDialog* d = Open(MATCH_COOPERATIVE);
    // Six rows and the final step, the same seven ticks as with a service.
    for (int row = 0; row < 7; ++row) d->OnStatsTimer();
    EXPECT_EQ(MatchResult, MATCH_RESULT_VICTORY);
    EXPECT_TRUE(Visible(d, "close"));
}

TEST_F(ResultInPlayTest, ASecondMatchEndGoesToTheLobbyAndClosingReturnsToPlay) {
    EndNetGameDialog* d = Open(MATCH_SINGLE);
    ASSERT_NE(d, nullptr);
    // Put back to Play by hand, so that a second opening that changed the mode would be noticed.
    game->mode = GameMode::Play;
    game->OpenEndNetGameDialog();
    EXPECT_EQ(game->endNetGameDialog.Get(), d);
    EXPECT_EQ(game->mode, GameMode::Play);
    // The match end that finds a result already up is passed to the lobby as one request, and the
    // first dialog stays.
    EXPECT_EQ(lobby->results, 1);
    // The game must be in the result's mode again for its update to see the dialog close.
    game->mode = GameMode::EndNetGame;
    // The key only asks for the close. The frame after it releases the dialog and returns the game
    // to play.
    d->OnKey(13, true);  // Enter
    Frames(1);
    EXPECT_FALSE(game->endNetGameDialog);
    EXPECT_EQ(game->mode, GameMode::Play);
}

}  // namespace resulttest
