// The service's lobbies, packets, persona names and statistics over the
// in-process hub, with several services on one hub as several players.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OnlineRecorder.h"
#include "online/LobbyFilters.h"
#include "online/TestHub.h"

namespace {

using online::Comparison;
using online::LobbyId;
using online::SendKind;
using online::Service;
using online::UserId;
using onlinetest::Recorder;
using Lines = std::vector<std::string>;

std::string Id(uint64_t id) { return std::to_string(id); }

// A player of the hub: its service, signed in, and what it was told.
struct Player {
    // The recorder is attached before Start, and the sign-in is answered in the ProcessFrame that
    // follows. Take then empties the record, so a test's first expectation sees only what its own
    // calls caused.
    explicit Player(online::TestHub& hub)
        : service(hub.Factory()()), told(std::make_unique<Recorder>(*service)) {
        service->Start(online::Credentials{});
        service->RequestSignIn();
        service->ProcessFrame();
        told->Take();
    }
    // The player's program ends: no goodbye.
    void Vanish() {
        // The recorder holds a reference to the service, so it has to go first. Afterwards service
        // is null, and calling through the player is no longer allowed.
        told.reset();
        service.reset();
    }
    Service& operator*() { return *service; }
    Service* operator->() { return service.get(); }
    void Frame() { service->ProcessFrame(); }

    // The order of these two members matters: told is built from *service, and reverse destruction
    // ends the recorder while its service still exists.
    std::unique_ptr<Service> service;
    std::unique_ptr<Recorder> told;
};

class HubLobby : public ::testing::Test {
protected:
    // The host creates its lobby and both see the frame it answers in.
    LobbyId HostLobby() {
        host->CreateLobby();
        host.Frame();
        Lines said = host.told->Take();
        // A successful creation is told in two lines. The check is an EXPECT because ASSERT macros
        // can't be used in a function that returns a value.
        EXPECT_EQ(said.size(), 2u);
        return host.told->lastLobby;
    }
    // Puts both players in one lobby. The guest's frame delivers its entry and the host's frame
    // the news of it; both records are then emptied, so tests start from silence.
    LobbyId Join() {
        LobbyId lobby = HostLobby();
        guest->JoinLobby(lobby);
        guest.Frame();
        host.Frame();
        guest.told->Take();
        host.told->Take();
        return lobby;
    }

    // The hub is declared before the players, so it is built first and destroyed last. The host
    // signs in before the guest, which is why a test can expect the host to be named "Player 1".
    online::TestHub hub;
    Player host{hub};
    Player guest{hub};
};

TEST_F(HubLobby, CreatingJoiningAndLeavingTellEachSideOnceInItsFrame) {
    LobbyId lobby = HostLobby();
    ASSERT_NE(lobby, 0u);
    EXPECT_EQ(host->GetLobbyOwner(lobby), host->GetUserId());
    EXPECT_EQ(host->GetLobbyMemberCount(lobby), 1u);

    guest->JoinLobby(lobby);
    EXPECT_TRUE(guest.told->lines.empty()) << "answers wait for the frame";
    guest.Frame();
    // The owner's persona line comes before the entry line, so a name is known by the time the
    // lobby is entered. The trailing 0 is the result of a join that succeeded.
    EXPECT_EQ(guest.told->Take(), (Lines{"persona " + Id(host->GetUserId()), "entered " + Id(lobby) + " 0"}));
    host.Frame();
    // The host hears the same order: first the newcomer's persona, then the member change, where 1
    // stands for entering. When the guest leaves, the change is 2.
    EXPECT_EQ(host.told->Take(), (Lines{"persona " + Id(guest->GetUserId()),
                                       "member " + Id(lobby) + " " + Id(guest->GetUserId()) + " 1"}));
    EXPECT_EQ(guest->GetLobbyMemberCount(lobby), 2u);
    EXPECT_EQ(guest->GetLobbyMemberByIndex(lobby, 0), host->GetUserId());
    EXPECT_EQ(guest->GetLobbyMemberByIndex(lobby, 1), guest->GetUserId());
    // An index past the last member gives 0 and not an error, so 0 can end a walk over the
    // members.
    EXPECT_EQ(guest->GetLobbyMemberByIndex(lobby, 2), 0u);
    EXPECT_EQ(guest->GetFriendPersonaName(host->GetUserId()), "Player 1");

    guest->LeaveLobby(lobby);
    guest.Frame();
    host.Frame();
    EXPECT_EQ(guest.told->Take(), (Lines{"left " + Id(lobby) + " 1"}));
    EXPECT_EQ(host.told->Take(), (Lines{"member " + Id(lobby) + " " + Id(guest->GetUserId()) + " 2"}));
    // A second frame on both sides would bring out any event that was left queued after its first
    // delivery.
    guest.Frame();
    host.Frame();
    EXPECT_TRUE(guest.told->lines.empty() && host.told->lines.empty()) << "told once only";
}

TEST(HubLobbyEnd, AnOwnerLeavingClosesTheLobbyAndALostOneIsReportedLost) {
    struct Case {
        const char* how;
        std::function<void(Player&, LobbyId)> go;
        Lines guestHears;  // member change, left reason
    };
    // Leaving on purpose gives the member change 2 and the left reason 2. Stop and plain
    // destruction must look alike to the member, both as change 4 and reason 3.
    const std::vector<Case> cases = {
        {"leaves", [](Player& p, LobbyId lobby) { p->LeaveLobby(lobby); }, {"2", "2"}},
        {"stops", [](Player& p, LobbyId) { p->Stop(); }, {"4", "3"}},
        {"goes", [](Player& p, LobbyId) { p.Vanish(); }, {"4", "3"}},
    };
    for (const Case& c : cases) {
        online::TestHub hub;
        auto owner = std::make_unique<Player>(hub);
        Player member(hub);
        (*owner)->CreateLobby();
        owner->Frame();
        LobbyId lobby = owner->told->lastLobby;
        member->JoinLobby(lobby);
        member.Frame();
        member.told->Take();
        // The id is read before the action runs, because after Vanish there is no service left to
        // ask.
        UserId ownerId = (*owner)->GetUserId();
        c.go(*owner, lobby);
        // Only the member's frame runs here. The owner may no longer exist, so the closing must
        // reach the member without any further frame from the owner.
        member.Frame();
        EXPECT_EQ(member.told->Take(), (Lines{"member " + Id(lobby) + " " + Id(ownerId) + " " + c.guestHears[0],
                                             "left " + Id(lobby) + " " + c.guestHears[1]}))
            << c.how;
        EXPECT_EQ(member->GetLobbyMemberCount(lobby), 0u) << c.how;
        EXPECT_TRUE(hub.lobbies.empty()) << c.how;
        if (!owner->service) owner.reset();
    }
}

TEST_F(HubLobby, DataReadsEmptyForAnAbsentKeyAndOnlyTheOwnerSetsIt) {
    LobbyId lobby = Join();
    EXPECT_EQ(guest->GetLobbyData(lobby, "map"), "");
    // An id no lobby has reads as empty text, just like an absent key, so a reader can't tell the
    // two apart by the value.
    EXPECT_EQ(guest->GetLobbyData(lobby + 99, "map"), "");
    EXPECT_TRUE(host->SetLobbyData(lobby, "map", "biome"));
    EXPECT_FALSE(guest->SetLobbyData(lobby, "map", "l1"));
    EXPECT_FALSE(host->SetLobbyData(lobby, "", "x"));
    // No frame runs between the owner's set and this read: lobby data is visible to the other
    // members at once, unlike events, which wait for a frame. The guest's refused "l1" has left no
    // trace.
    EXPECT_EQ(guest->GetLobbyData(lobby, "map"), "biome");
    EXPECT_TRUE(guest->RequestLobbyData(lobby));
    EXPECT_FALSE(guest->RequestLobbyData(lobby + 99));
}

TEST_F(HubLobby, AMessageReachesEveryMemberTheSenderToo) {
    LobbyId lobby = Join();
    for (Player* sender : {&guest, &host}) {
        const std::string text = sender == &guest ? "from guest" : "from host";
        ASSERT_TRUE((*sender)->SendLobbyMessage(lobby, text.data(), static_cast<uint32_t>(text.size())));
        host.Frame();
        guest.Frame();
        // One expected line serves both records, since the sender gets its own message back in the
        // same form as the other member does.
        const std::string line = "message " + Id(lobby) + " " + Id((*sender)->GetUserId()) + " " + text;
        EXPECT_EQ(host.told->Take(), Lines{line});
        EXPECT_EQ(guest.told->Take(), Lines{line});
    }
    // One byte over the limit is the smallest size that must be refused. The next two checks
    // refuse an empty message and a lobby that doesn't exist.
    std::vector<uint8_t> big(online::kMaxLobbyMessage + 1, 1);
    EXPECT_FALSE(host->SendLobbyMessage(lobby, big.data(), static_cast<uint32_t>(big.size())));
    EXPECT_FALSE(host->SendLobbyMessage(lobby, big.data(), 0));
    EXPECT_FALSE(host->SendLobbyMessage(lobby + 99, big.data(), 4));
}

TEST_F(HubLobby, EveryRequestIsAnsweredExactlyOnceInsideAFrame) {
    struct Case {
        const char* request;
        std::function<void(Service&)> ask;
        std::string answerPrefix;
    };
    const std::vector<Case> cases = {
        {"create", [](Service& s) { s.CreateLobby(); }, "created "},
        {"list", [](Service& s) { s.RequestLobbyList(); }, "list "},
        {"join of no lobby", [](Service& s) { s.JoinLobby(12345); }, "entered 12345 "},
        {"own statistics", [](Service& s) { s.RequestUserStats(s.GetUserId()); }, "stats "},
        {"another's statistics", [](Service& s) { s.RequestUserStats(77); }, "stats failed 77"},
    };
    // Requests made before the sign-in must be answered as well, so a caller that waits for an
    // answer never hangs. Only the wording may differ, which is why most prefixes fit success and
    // failure alike.
    for (bool signedIn : {true, false}) {
        for (const Case& c : cases) {
            online::TestHub h;
            std::unique_ptr<Service> s = h.Factory()();
            Recorder told(*s);
            if (signedIn) {
                s->Start(online::Credentials{});
                s->RequestSignIn();
                s->ProcessFrame();
                told.Take();
            }
            c.ask(*s);
            EXPECT_TRUE(told.lines.empty()) << c.request;
            // The first frame brings the answer; the second would reveal a repeated one.
            s->ProcessFrame();
            s->ProcessFrame();
            Lines said = told.Take();
            // A signed-in creation tells two lines, so one is taken off: 2 - 1 = 1. With no lines
            // at all the unsigned subtraction wraps to a huge number or stays 0, so the assertion
            // still fails and said[0] below is never read from an empty list.
            ASSERT_EQ(said.size() - (c.answerPrefix == "created " && signedIn ? 1 : 0), 1u)
                << c.request << (signedIn ? "" : " before the sign-in");
            // With a start position of 0, rfind can match only at the beginning, so this is a test
            // for the prefix.
            EXPECT_EQ(said[0].rfind(c.answerPrefix, 0), 0u) << c.request << ": " << said[0];
        }
    }
}

TEST(HubLobbyRefusals, AFullLobbyAndASecondLobbyAreRefused) {
    online::TestHub hub;
    Player a(hub), b(hub), c(hub);
    a->CreateLobby();
    a.Frame();
    LobbyId lobby = a.told->lastLobby;
    b->JoinLobby(lobby);
    c->JoinLobby(lobby);
    b.Frame();
    c.Frame();
    // Only the last line is compared, because the owner's persona is told before the entry.
    EXPECT_EQ(b.told->Take().back(), "entered " + Id(lobby) + " 0");
    // The lobby holds two, so the third player gets result 2, and no persona line comes with a
    // refusal.
    EXPECT_EQ(c.told->Take(), Lines{"entered " + Id(lobby) + " 2"});
    b->CreateLobby();  // already in one
    b.Frame();
    // A refused creation is a single line with lobby 0 and a nonzero result, where a successful
    // one gives two lines.
    EXPECT_EQ(b.told->Take(), Lines{"created 0 1"});
}

// ---- Lobby lists and their filters ----------------------------------------

TEST(HubLobbyList, FiltersKeepTheMatchingLobbiesNearestFirst) {
    online::TestHub hub;
    struct Made {
        std::string name;
        online::LobbyData data;
    };
    // The odd values are deliberate: "x" in d is not a number, and d has no skill at all. They
    // show how filters and nearness treat values they can't read.
    const std::vector<Made> made = {
        {"a", {{"map", "biome"}, {"coop", "1"}, {"foul_play", "4"}, {"skill", "9"}}},
        {"b", {{"map", "biome"}, {"coop", "0"}, {"foul_play", "20"}, {"skill", "1"}}},
        {"c", {{"map", "l1"}, {"coop", "1"}, {"foul_play", "-3"}, {"skill", "2"}}},
        {"d", {{"map", "biome"}, {"coop", "1"}, {"foul_play", "x"}}},
    };
    std::vector<std::unique_ptr<Player>> owners;
    // Maps each lobby id back to its one-letter name, so a result list can be compared as a short
    // string such as "bcad".
    std::map<LobbyId, std::string> names;
    for (const Made& m : made) {
        owners.push_back(std::make_unique<Player>(hub));
        Player& p = *owners.back();
        p->CreateLobby();
        p.Frame();
        for (const auto& [k, v] : m.data) p->SetLobbyData(p.told->lastLobby, k, v);
        names[p.told->lastLobby] = m.name;
    }
    struct Case {
        std::function<void(Service&)> filter;
        std::string expected;
    };
    // A numerical filter drops a lobby whose value is no number: d never passes a foul_play bound.
    // Nearness drops nobody but puts such lobbies last: for skill near 0 the distances are b 1, c
    // 2 and a 9, then d without one, giving "bcad".
    const std::vector<Case> cases = {
        {[](Service&) {}, "abcd"},
        {[](Service& s) { s.AddLobbyListStringFilter("map", "biome"); }, "abd"},
        {[](Service& s) { s.AddLobbyListNumericalFilter("coop", 1, Comparison::Equal); }, "acd"},
        {[](Service& s) { s.AddLobbyListNumericalFilter("foul_play", 4, Comparison::GreaterOrEqual); }, "ab"},
        {[](Service& s) { s.AddLobbyListNumericalFilter("foul_play", 4, Comparison::LowerOrEqual); }, "ac"},
        {[](Service& s) {
             // Filters add up, so two bounds on one key make a range. From -6 to 14 keeps a with 4
             // and c with -3, and drops b with 20 and d with "x".
             s.AddLobbyListNumericalFilter("foul_play", -6, Comparison::GreaterOrEqual);
             s.AddLobbyListNumericalFilter("foul_play", 14, Comparison::LowerOrEqual);
         },
         "ac"},
        {[](Service& s) { s.AddLobbyListStringFilter("name", "x"); }, ""},
        {[](Service& s) { s.AddLobbyListNearValueFilter("skill", 0); }, "bcad"},
        {[](Service& s) {
             // The string filter leaves a, b and d. Nearness to 8 then orders them by distance: a
             // has 1, b has 7, and d has no skill and comes last.
             s.AddLobbyListStringFilter("map", "biome");
             s.AddLobbyListNearValueFilter("skill", 8);
         },
         "abd"},
        // The second nearness orders those the first ties.
        {[](Service& s) {
             // For coop near 1, a, c and d tie at distance 0 and b has 1. Skill near 0 then orders
             // the tied ones as c 2, a 9 and d without a value, so b ends up last despite its
             // skill of 1.
             s.AddLobbyListNearValueFilter("coop", 1);
             s.AddLobbyListNearValueFilter("skill", 0);
         },
         "cadb"},
    };
    Player searcher(hub);
    for (size_t i = 0; i < cases.size(); ++i) {
        // One searcher runs all the cases, so a request must use up its filters. If "map" =
        // "biome" outlived its case, the next one would lose c and give "ad" instead of "acd".
        cases[i].filter(*searcher);
        searcher->RequestLobbyList();
        searcher.Frame();
        Lines said = searcher.told->Take();
        ASSERT_EQ(said.size(), 1u);
        std::string got;
        // The walk ends at the first index that gives 0, which is the one past the last result.
        for (uint32_t k = 0; LobbyId id = searcher->GetLobbyByIndex(k); ++k) got += names[id];
        EXPECT_EQ(got, cases[i].expected) << "case " << i;
        // Each name is one letter, so the length of the string is the number of lobbies the answer
        // must report.
        EXPECT_EQ(said[0], "list " + std::to_string(got.size())) << "case " << i;
    }
}

TEST(LobbyNumbers, OnlyPlainDecimalIntegersReadAsNumbers) {
    EXPECT_EQ(online::LobbyNumber("0"), 0);
    EXPECT_EQ(online::LobbyNumber("-6"), -6);
    // The largest 32-bit signed value still reads; one more, in the list below, must be refused
    // and not wrap to a negative number.
    EXPECT_EQ(online::LobbyNumber("2147483647"), 2147483647);
    for (const char* bad : {"", "-", "1.5", " 1", "1 ", "+1", "2147483648", "99999999999", "0x10"})
        EXPECT_FALSE(online::LobbyNumber(bad).has_value()) << bad;
}

// ---- Packets ----------------------------------------------------------------

class HubPackets : public HubLobby {
protected:
    // Sends the values first to first + count - 1, one per packet. No lobby is made in this
    // fixture: packets need only the receiver's user id. A failed ASSERT leaves this method but
    // not the test that called it.
    void Send(SendKind kind, int first, int count) {
        for (int i = first; i < first + count; ++i)
            ASSERT_TRUE(host->SendPacket(guest->GetUserId(), &i, sizeof i, kind));
    }
    // Drains everything delivered to the guest so far, in order of arrival, and checks each
    // packet's size and sender. It runs no frame itself, so packets still on their way stay
    // unread.
    std::vector<int> Read() {
        std::vector<int> got;
        uint32_t size = 0;
        while (guest->NextPacketSize(&size)) {
            EXPECT_EQ(size, sizeof(int));
            int value = 0;
            UserId sender = 0;
            EXPECT_TRUE(guest->ReadPacket(&value, sizeof value, &size, &sender));
            EXPECT_EQ(sender, host->GetUserId());
            got.push_back(value);
        }
        return got;
    }
};

TEST_F(HubPackets, PacketsArriveInsideTheReceiversFrameWholeWithTheirSender) {
    Send(SendKind::Reliable, 1, 3);
    EXPECT_TRUE(Read().empty());
    guest.Frame();
    EXPECT_EQ(Read(), (std::vector<int>{1, 2, 3}));
    const char text[] = "0123456789";
    ASSERT_TRUE(host->SendPacket(guest->GetUserId(), text, 10, SendKind::Unreliable));
    guest.Frame();
    char part[4] = {};
    uint32_t size = 0;
    UserId sender = 0;
    ASSERT_TRUE(guest->ReadPacket(part, 4, &size, &sender));
    EXPECT_EQ(size, 10u) << "the whole size, though the buffer took four";
    EXPECT_EQ(std::string(part, 4), "0123");
    // The short read used up the whole packet: the six bytes that didn't fit are gone and can't be
    // fetched by reading again.
    EXPECT_FALSE(guest->ReadPacket(part, 4, &size, &sender));
}

TEST_F(HubPackets, SendingFailsToNobodyToItselfAndBeyondTheBounds) {
    int v = 1;
    // 0 is the id of nobody, and 999 below belongs to no player on this hub. Both are refused at
    // the call, so the sender learns of it without waiting for a frame.
    EXPECT_FALSE(host->SendPacket(0, &v, 4, SendKind::Reliable));
    EXPECT_FALSE(host->SendPacket(999, &v, 4, SendKind::Reliable));
    EXPECT_FALSE(host->SendPacket(host->GetUserId(), &v, 4, SendKind::Reliable));
    EXPECT_FALSE(host->SendPacket(guest->GetUserId(), &v, 0, SendKind::Reliable));
    std::vector<uint8_t> big(online::kMaxPacket + 1);
    EXPECT_FALSE(host->SendPacket(guest->GetUserId(), big.data(), static_cast<uint32_t>(big.size()),
                                  SendKind::Reliable));
    guest->Stop();
    EXPECT_FALSE(host->SendPacket(guest->GetUserId(), &v, 4, SendKind::Reliable));
}

TEST_F(HubPackets, LossAndReorderingTouchOnlyUnreliablePackets) {
    struct Case {
        const char* rule;
        std::function<bool(uint32_t)> lose;
        std::function<uint32_t(uint32_t)> delay;
        std::vector<int> unreliable;  // values 100.. as they arrive
    };
    // The rules get the number of the packet, counted from 0 over unreliable packets alone: losing
    // even numbers removes 100 and 102 although reliable packets are sent in between. A delay is
    // in receiver frames. In "reversed" the packets 0 to 3 wait 3, 2, 1 and 0 frames, so 103 comes
    // first and 100 last.
    const std::vector<Case> cases = {
        {"none", nullptr, nullptr, {100, 101, 102, 103}},
        {"every other lost", [](uint32_t n) { return n % 2 == 0; }, nullptr, {101, 103}},
        {"everything lost", [](uint32_t) { return true; }, nullptr, {}},
        {"the first held a frame", nullptr, [](uint32_t n) { return n == 0 ? 1u : 0u; }, {101, 102, 103, 100}},
        {"reversed", nullptr, [](uint32_t n) { return 3 - n % 4; }, {103, 102, 101, 100}},
    };
    for (const Case& c : cases) {
        online::TestHub h;
        h.loseUnreliable = c.lose;
        h.delayUnreliable = c.delay;
        Player a(h), b(h);
        for (int i = 0; i < 4; ++i) {
            // Values from 100 up mark the unreliable packets, so the reading loop can sort what
            // arrives by its value alone.
            int reliable = i, unreliable = 100 + i;
            ASSERT_TRUE(a->SendPacket(b->GetUserId(), &reliable, 4, SendKind::Reliable));
            ASSERT_TRUE(a->SendPacket(b->GetUserId(), &unreliable, 4, SendKind::Unreliable)) << c.rule;
        }
        std::vector<int> reliable, unreliable;
        // The longest delay is three frames, so the last packet comes in the fourth; six leave
        // room to spare.
        for (int frame = 0; frame < 6; ++frame) {
            b.Frame();
            int v;
            uint32_t size;
            UserId sender;
            while (b->ReadPacket(&v, 4, &size, &sender)) (v >= 100 ? unreliable : reliable).push_back(v);
        }
        EXPECT_EQ(reliable, (std::vector<int>{0, 1, 2, 3})) << c.rule;
        EXPECT_EQ(unreliable, c.unreliable) << c.rule;
        // Only lost packets count here. Delayed ones arrive in the end, so the two delay cases
        // must give 0.
        EXPECT_EQ(h.packetsLost, static_cast<int>(4 - c.unreliable.size())) << c.rule;
    }
}

// ---- Persona, overlay, statistics ------------------------------------------

TEST(HubPersona, NamesComeFromTheHubAndTheOverlayKeepsItsText) {
    online::TestHub hub;
    // Names are handed out by position. The second player finds none and falls back to "Player 2",
    // numbered by its place on the hub and not as the first unnamed one.
    hub.personaNames = {"Ada"};
    Player a(hub), b(hub);
    EXPECT_EQ(a->GetPersonaName(), "Ada");
    EXPECT_EQ(b->GetPersonaName(), "Player 2");
    EXPECT_EQ(a->GetFriendPersonaName(b->GetUserId()), "Player 2");
    EXPECT_EQ(a->GetFriendPersonaName(424242), "");
    // The id needs more than 32 bits, so a narrower conversion would change the text. The largest
    // 64-bit value below checks that it is written unsigned, since a signed conversion would give
    // -1.
    EXPECT_EQ(online::ConnectLobbyText(0x0220000000000001ull), "+connect_lobby 153122387330596865");
    a->ShowInviteOverlay(online::ConnectLobbyText(~0ull));
    EXPECT_EQ(hub.overlayTexts, Lines{"+connect_lobby 18446744073709551615"});
    std::unique_ptr<Service> notSignedIn = hub.Factory()();
    EXPECT_EQ(notSignedIn->GetUserId(), 0u);
}

TEST(HubStats, ValuesShowAtOnceAndOnlyAStoreKeepsThemForTheNextRun) {
    online::TestHub hub;
    // Kept outside the block so that the hub's store can be looked up after the player is gone.
    UserId user = 0;
    {
        Player run(hub);
        user = run->GetUserId();
        EXPECT_EQ(run->GetStatInt("stat_mwin"), 0);
        EXPECT_TRUE(run->SetStatInt("stat_mwin", 7));
        EXPECT_EQ(run->GetStatInt("stat_mwin"), 7);
        EXPECT_TRUE(run->SetAchievement("ACH_SLIDERS"));
        EXPECT_TRUE(run->GetAchievement("ACH_SLIDERS"));
        EXPECT_FALSE(run->GetAchievement("ACH_LIBERATOR"));
        EXPECT_TRUE(run->StoreStats());
        EXPECT_TRUE(run->SetStatInt("stat_mdefeat", 3));  // never stored
    }
    // The hub keeps what was stored under the user; a new service of the
    // same hub is another user, so the store is looked at directly.
    EXPECT_EQ(hub.stored[user].stats, (std::map<std::string, int32_t>{{"stat_mwin", 7}}));
    EXPECT_TRUE(hub.stored[user].achievements["ACH_SLIDERS"]);
    // This service was never started or signed in, so there is no user to keep values for, and
    // both calls report failure.
    std::unique_ptr<Service> offline = hub.Factory()();
    EXPECT_FALSE(offline->SetStatInt("stat_mwin", 1)) << "not signed in";
    EXPECT_FALSE(offline->StoreStats());
}

}  // namespace
