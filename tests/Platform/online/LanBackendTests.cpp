// The LAN back end over the loopback: two or three services in this one
// process, each with its own user folder, find a lobby by broadcast, join
// it and talk through it; and the statistics file it keeps per user.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OnlineRecorder.h"
#include "online/LanBackend.h"
#include "online/LanProtocol.h"
#include "online/StatsFile.h"

namespace {

namespace fs = std::filesystem;
using online::LobbyId;
using online::SendKind;
using online::Service;
using online::UserId;
using onlinetest::Recorder;
using Lines = std::vector<std::string>;

// Expected lines are put together with this, so identifiers appear in them as plain decimals.
std::string Id(uint64_t id) { return std::to_string(id); }

// A temporary folder that lives as long as the object. Declare it before the players that use it,
// so that they are destroyed while it still exists.
class Folder {
public:
    Folder() {
        // mkdtemp replaces the X's in place, so it needs a writable string, which afterwards holds
        // the real path.
        std::string pattern = (fs::temp_directory_path() / "tolvane-lan-XXXXXX").string();
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~Folder() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string File(const char* name) const { return path + "/" + name; }
    std::string path;
};

// A file that can't be opened reads as empty.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A discovery port of this test process, so that tests running at once
// search apart; lobbies carry the process's mark too.
uint16_t TestPort() { return static_cast<uint16_t>(30000 + (getpid() * 131) % 20000); }
// Process numbers 20000 apart get the same port, since 131 * 20000 is a multiple of 20000. The
// port alone therefore can't keep two test processes apart, and searches also filter on this
// value.
std::string Mark() { return std::to_string(getpid()); }

// One started and signed-in service with the recorder of what it tells. The recorder is built on
// the service and declared after it, so it is destroyed first; Vanish keeps the same order by
// hand.
struct LanPlayer {
    explicit LanPlayer(const Folder& folder, const std::string& name = "tester",
                       const std::function<void(online::LanSettings&)>& adjust = {}) {
        online::LanSettings settings;
        settings.userFolder = folder.path;
        settings.personaName = name;
        settings.discoveryPort = TestPort();
        settings.broadcastAddress = "127.255.255.255";
        // Short times keep the tests quick: a search that nobody answers ends soon, and a vanished
        // peer is noticed well within the five seconds that Until waits.
        settings.searchWindow = 0.1;
        settings.peerTimeoutMin = 300;
        settings.peerTimeoutMax = 600;
        // Runs after the defaults above, so a test can override any of them, the clock included.
        if (adjust) adjust(settings);
        service = online::MakeLanService(settings);
        told = std::make_unique<Recorder>(*service);
        service->Start(online::Credentials{});
        // The message is only evaluated when the check fails, so the null pointer of the good case
        // is never followed.
        EXPECT_EQ(online::LastError(), nullptr) << online::LastError()->message;
        service->RequestSignIn();
        service->ProcessFrame();
        // Drops what start and sign-in reported, so that a test's first expected line is its own.
        told->Take();
    }
    Service* operator->() { return service.get(); }
    // Drops the service without calling Stop, as a crashed process would. Afterwards the arrow
    // operator must not be used, as service is null; Until skips such a player.
    void Vanish() {
        told.reset();
        service.reset();
    }
    std::unique_ptr<Service> service;
    std::unique_ptr<Recorder> told;
};

// Runs the frames of every player until done (or five seconds of the real
// clock by default: the loopback carries the datagrams meanwhile).
bool Until(std::vector<LanPlayer*> players, const std::function<bool()>& done, int milliseconds = 5000) {
    // Measured on the steady clock even for players whose own clock is simulated. Each round runs
    // the frames first and then asks done, so the condition sees what the frames just delivered.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        for (LanPlayer* p : players)
            if (p->service) p->service->ProcessFrame();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Leaves the host with a lobby and an empty recorder. The recorder must be empty on entry as well,
// because both lines are compared exactly.
LobbyId HostLobby(LanPlayer& host) {
    host->CreateLobby();
    EXPECT_TRUE(Until({&host}, [&] { return host.told->lines.size() >= 2; }));
    LobbyId lobby = host.told->lastLobby;
    EXPECT_EQ(host.told->Take(), (Lines{"created " + Id(lobby) + " 0", "entered " + Id(lobby) + " 0"}));
    // The "run" entry is what Search and OwnerPort recognise this process's lobbies by; a lobby
    // without it would not be found.
    EXPECT_TRUE(host->SetLobbyData(lobby, "run", Mark()));
    EXPECT_TRUE(host->SetLobbyData(lobby, "map", "biome"));
    return lobby;
}

// A search for the lobbies of this test process only; the count it found.
uint32_t Search(LanPlayer& host, LanPlayer& who) {
    who->AddLobbyListStringFilter("run", Mark());
    who->RequestLobbyList();
    EXPECT_TRUE(Until({&host, &who}, [&] { return !who.told->lines.empty(); }));
    Lines said = who.told->Take();
    EXPECT_EQ(said.size(), 1u);
    // Skips the five characters of "list ", so "list 1" gives 1.
    return said.empty() ? 0 : static_cast<uint32_t>(std::stoul(said[0].substr(5)));
}

// Hosts, searches and joins, and returns with both recorders empty, so that callers can compare
// the next lines exactly.
LobbyId JoinedLobby(LanPlayer& host, LanPlayer& guest) {
    LobbyId lobby = HostLobby(host);
    EXPECT_EQ(Search(host, guest), 1u);
    guest->JoinLobby(lobby);
    EXPECT_TRUE(Until({&host, &guest}, [&] {
        // Waits for the host's two lines as well, its persona and member lines. Returning on the
        // guest's entry alone could let them arrive later, in the middle of the caller's own
        // expectations.
        return guest.told->Has("entered " + Id(lobby) + " 0") && host.told->lines.size() >= 2;
    }));
    host.told->Take();
    guest.told->Take();
    return lobby;
}

// Two players with separate folders, hence separate user identifiers. The folders are declared
// first so that they outlive the players.
class LanLobby : public ::testing::Test {
protected:
    LobbyId Host() { return HostLobby(host); }
    // The leading colons are needed: inside the class the plain name finds this member, which
    // hides the free function.
    uint32_t Search(LanPlayer& who) { return ::Search(host, who); }
    LobbyId Joined() { return JoinedLobby(host, guest); }

    Folder hostFolder, guestFolder;
    LanPlayer host{hostFolder, "Hostess"};
    LanPlayer guest{guestFolder, "Guest"};
};

TEST_F(LanLobby, ASearchFindsTheLobbyAndAJoinTellsBothSides) {
    LobbyId lobby = Host();
    ASSERT_EQ(Search(guest), 1u);
    EXPECT_EQ(guest->GetLobbyByIndex(0), lobby);
    // An index past the end of the list gives 0, not an error.
    EXPECT_EQ(guest->GetLobbyByIndex(1), 0u);
    EXPECT_EQ(guest->GetLobbyOwner(lobby), host->GetUserId());
    EXPECT_EQ(guest->GetLobbyData(lobby, "map"), "biome") << "the data come with the search";
    EXPECT_EQ(guest->GetLobbyData(lobby, "absent"), "");
    EXPECT_EQ(guest->GetLobbyMemberCount(lobby), 1u);

    // A filter no lobby matches finds nothing.
    guest->AddLobbyListStringFilter("map", "l4");
    // Search adds its own filter to the one above, and a lobby has to match both.
    EXPECT_EQ(Search(guest), 0u);
    // Filters hold for one request only: the same search without the "map" filter finds the lobby
    // again.
    ASSERT_EQ(Search(guest), 1u);

    guest->JoinLobby(lobby);
    ASSERT_TRUE(Until({&host, &guest}, [&] { return guest.told->lines.size() >= 2 && host.told->lines.size() >= 2; }));
    // Each side learns the other's persona before the entry or the member change is reported, so a
    // name is known by the time it is needed.
    EXPECT_EQ(guest.told->Take(), (Lines{"persona " + Id(host->GetUserId()), "entered " + Id(lobby) + " 0"}));
    EXPECT_EQ(host.told->Take(), (Lines{"persona " + Id(guest->GetUserId()),
                                        "member " + Id(lobby) + " " + Id(guest->GetUserId()) + " 1"}));
    EXPECT_EQ(guest->GetFriendPersonaName(host->GetUserId()), "Hostess");
    EXPECT_EQ(host->GetFriendPersonaName(guest->GetUserId()), "Guest");
    EXPECT_EQ(guest->GetLobbyMemberCount(lobby), 2u);
    EXPECT_EQ(host->GetLobbyMemberByIndex(lobby, 1), guest->GetUserId());

    // A full lobby is no longer listed.
    Folder thirdFolder;
    LanPlayer third(thirdFolder);
    // Two members fill this lobby, so the third player's search comes back empty.
    EXPECT_EQ(Search(third), 0u);
}

// A search with the default settings on a clock of its own, stepped a frame
// of 1/60 s at a time: the owners of 20 lobbies answer in three groups two
// frames apart (owners at 30 frames a second whose frames fall apart), or
// nobody answers.
TEST(LanSearch, ASearchCollectsEveryAnswerAndEndsSoonAfterTheLastOne) {
    constexpr double kFrame = 1.0 / 60.0;
    // The owner's index divided by this gives its group: 0 to 6, 7 to 13 and 14 to 19 become
    // groups 0, 1 and 2, which answer at frames 0, 2 and 4.
    constexpr int kGroup = 7;  // owners answering at one frame
    struct Case {
        const char* what;
        int owners;
        double earliest;  // the list's earliest and latest time
        double latest;
    };
    // LanPlayer shortens the search window, so the real default values are kept here and put back
    // for the searcher below.
    const online::LanSettings defaults;
    const std::vector<Case> cases = {
        // The last group answers at frame 4, read by the searcher at 5/60 s.
        {"20 lobbies", 20, 5 * kFrame + defaults.searchQuiet, 0.2},
        {"nobody", 0, defaults.searchWindow, defaults.searchWindow + 1.5 * kFrame},
    };
    for (const Case& c : cases) {
        // Declared before the owners so that each folder is removed only after the service using
        // it has gone.
        std::vector<std::unique_ptr<Folder>> folders;
        std::vector<std::unique_ptr<LanPlayer>> owners;
        std::vector<LobbyId> lobbies;
        for (int i = 0; i < c.owners; ++i) {
            folders.push_back(std::make_unique<Folder>());
            owners.push_back(std::make_unique<LanPlayer>(*folders.back(), "owner" + std::to_string(i)));
            lobbies.push_back(HostLobby(*owners.back()));
        }
        // The searcher's clock reads this variable by reference, so it has to be declared before
        // the searcher and outlive it.
        double now = 0;
        Folder searcherFolder;
        LanPlayer searcher(searcherFolder, "searcher", [&](online::LanSettings& s) {
            s.searchWindow = defaults.searchWindow;
            s.searchQuiet = defaults.searchQuiet;
            s.clock = [&now] { return now; };
        });
        searcher->AddLobbyListStringFilter("run", Mark());
        searcher->RequestLobbyList();
        // At most 60 frames, one second of simulated time, so a search that never ends fails the
        // check below instead of hanging.
        for (int frame = 0; frame < 60 && searcher.told->lines.empty(); ++frame) {
            // Each owner runs a single frame here, so it has one chance to read the query and
            // answer it.
            for (int i = 0; i < c.owners; ++i)
                if (frame == 2 * (i / kGroup)) (*owners[i])->ProcessFrame();
            // The loopback carries the answers meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            // Computed from the frame number rather than summed up, so rounding errors don't
            // accumulate.
            now = (frame + 1) * kFrame;
            searcher->ProcessFrame();
        }
        ASSERT_EQ(searcher.told->Take(), Lines{"list " + std::to_string(lobbies.size())}) << c.what;
        // The small allowance absorbs rounding where the time should equal the bound exactly.
        EXPECT_GE(now, c.earliest - 1e-9) << c.what;
        EXPECT_LT(now, c.latest) << c.what;
        std::vector<LobbyId> listed;
        for (uint32_t i = 0; i < lobbies.size(); ++i) listed.push_back(searcher->GetLobbyByIndex(i));
        // Answers may arrive in any order, so both lists are sorted before they are compared.
        std::sort(listed.begin(), listed.end());
        std::sort(lobbies.begin(), lobbies.end());
        EXPECT_EQ(listed, lobbies) << c.what;
    }
}

// A responder that answers a search with a flood of malformed datagrams
// costs the searcher one log line per sender and interval, not one each.
TEST_F(LanLobby, MalformedAnswersAreCountedAndLoggedOncePerSenderAndInterval) {
    std::vector<std::string> logged;
    online::SetLogSink([&](const std::string& line) { logged.push_back(line); });
    // Takes the sink away on every way out, including a failed ASSERT, which returns at once. The
    // sink writes to logged, and this object is destroyed before logged is.
    struct SinkBack {
        ~SinkBack() { online::SetLogSink({}); }
    } sinkBack;
    // A plain UDP socket plays the responder on the discovery port. The reuse options must be set
    // before bind to share the port with other sockets on it.
    int responder = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(responder, 0);
    int on = 1;
    ::setsockopt(responder, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    ::setsockopt(responder, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_ANY);
    at.sin_port = htons(TestPort());
    ASSERT_EQ(::bind(responder, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ::fcntl(responder, F_SETFL, ::fcntl(responder, F_GETFL, 0) | O_NONBLOCK);

    // Stands still unless the test moves it, so a whole flood falls into one logging interval
    // however long it really takes.
    double now = 0;
    Folder folder;
    LanPlayer searcher(folder, "searcher", [&](online::LanSettings& s) { s.clock = [&now] { return now; }; });
    // Asked only after the responder is bound, or the query could be missed. The loop below runs
    // no searcher frames, so the query has to leave within this call.
    searcher->RequestLobbyList();
    sockaddr_in from{};
    socklen_t length = sizeof from;
    uint8_t query[600];
    bool asked = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!asked && std::chrono::steady_clock::now() < end) {
        // The socket does not block, so an empty queue gives -1 and the loop tries again. The call
        // also fills in the searcher's address, where the flood is then sent.
        asked = ::recvfrom(responder, query, sizeof query, 0, reinterpret_cast<sockaddr*>(&from), &length) > 0;
        if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(asked) << "the search reached the responder";
    const auto flood = [&](int n) {
        const uint8_t junk[] = {0xde, 0xad, 0xbe, 0xef, 1, 2, 3};
        for (int i = 0; i < n; ++i)
            ::sendto(responder, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&from), length);
        // Several frames with short pauses let the searcher read datagrams that arrive late.
        for (int frame = 0; frame < 20; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            searcher->ProcessFrame();
        }
    };
    // Keeps only the lines of interest, since the sink receives whatever else is logged meanwhile.
    const auto malformed = [&] {
        std::vector<std::string> lines;
        for (const std::string& l : logged)
            if (l.find("malformed lobby announcement") != std::string::npos) lines.push_back(l);
        return lines;
    };
    flood(100);
    ASSERT_EQ(malformed().size(), 1u);
    // The first malformed datagram is logged at once with the count 1; the other 99 are only
    // counted.
    EXPECT_EQ(malformed()[0].rfind("1 malformed", 0), 0u) << malformed()[0];
    // Moves past the logging interval, so that the single datagram sent next brings out the
    // held-back count.
    now += 11.0;
    flood(1);
    ASSERT_EQ(malformed().size(), 2u) << "the next interval reports what the last one counted";
    // The 99 after the first; the loopback may lose a few under load.
    const int counted = std::atoi(malformed()[1].c_str());
    EXPECT_GE(counted, 90) << malformed()[1];
    EXPECT_LE(counted, 100) << malformed()[1];
    ::close(responder);
}

TEST_F(LanLobby, DataChangesReachTheMemberAndMessagesReachEveryoneTheSenderToo) {
    LobbyId lobby = Joined();
    // A member's attempt is refused at the call itself, before anything could be sent.
    EXPECT_FALSE(guest->SetLobbyData(lobby, "map", "l1")) << "only the owner";
    ASSERT_TRUE(host->SetLobbyData(lobby, "joinable", "false"));
    EXPECT_TRUE(Until({&host, &guest}, [&] { return guest->GetLobbyData(lobby, "joinable") == "false"; }));
    std::string tooLong(300, 'x');
    // A value of 300 characters is over the limit and is refused as a whole, not cut.
    EXPECT_FALSE(host->SetLobbyData(lobby, "name", tooLong));

    // Runs once from each side, as a member's message and the owner's must both reach both
    // players.
    for (LanPlayer* sender : {&guest, &host}) {
        const std::string text = sender == &guest ? "from guest" : "from host";
        ASSERT_TRUE((*sender)->SendLobbyMessage(lobby, text.data(), static_cast<uint32_t>(text.size())));
        const std::string line = "message " + Id(lobby) + " " + Id((*sender)->GetUserId()) + " " + text;
        EXPECT_TRUE(Until({&host, &guest}, [&] { return host.told->Has(line) && guest.told->Has(line); })) << text;
        // The exact match shows that the sender hears its own message once and not twice. In the
        // first round it also shows that the data change above left no line of its own.
        EXPECT_EQ(host.told->Take(), Lines{line});
        EXPECT_EQ(guest.told->Take(), Lines{line});
    }
}

TEST_F(LanLobby, ReliablePacketsArriveWholeAndInOrderFromTheConnectedSender) {
    Joined();
    // Sizes up to several ENet fragments.
    auto packet = [](int i) { return std::vector<uint8_t>(1 + (i * 97) % 5000, static_cast<uint8_t>(i)); };
    // Size and fill both follow from the index: packet 51 has 4948 bytes, packet 52 only 45, as
    // 5044 % 5000 + 1 = 45. Fill bytes repeat after 256 packets, but the sizes of such pairs
    // differ, so a lost or swapped packet is noticed.
    const int count = 300;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> bytes = packet(i);
        // All are queued before a frame runs, so the service has to hold the whole batch and keep
        // its order.
        ASSERT_TRUE(host->SendPacket(guest->GetUserId(), bytes.data(), static_cast<uint32_t>(bytes.size()),
                                     SendKind::Reliable));
    }
    int got = 0;
    bool inOrder = true;
    // The result is not needed here: on a timeout the count below fails and shows how many
    // arrived.
    Until({&host, &guest}, [&] {
        uint32_t size = 0;
        // Several packets may arrive in one frame, so the queue is emptied each time.
        while (guest->NextPacketSize(&size)) {
            std::vector<uint8_t> bytes(size);
            UserId sender = 0;
            guest->ReadPacket(bytes.data(), size, &size, &sender);
            // Once false this stays false, so a single bad packet can't be covered by later good
            // ones.
            inOrder = inOrder && bytes == packet(got) && sender == host->GetUserId();
            ++got;
        }
        return got == count;
    });
    EXPECT_EQ(got, count);
    EXPECT_TRUE(inOrder);

    int one = 7;
    EXPECT_TRUE(guest->SendPacket(host->GetUserId(), &one, 4, SendKind::Unreliable));
    EXPECT_FALSE(guest->SendPacket(guest->GetUserId(), &one, 4, SendKind::Reliable)) << "not to itself";
    EXPECT_FALSE(guest->SendPacket(12345, &one, 4, SendKind::Reliable)) << "no connection";
    // One byte above the largest packet allowed, to test the limit exactly.
    std::vector<uint8_t> big(online::kMaxPacket + 1);
    EXPECT_FALSE(guest->SendPacket(host->GetUserId(), big.data(), static_cast<uint32_t>(big.size()),
                                   SendKind::Reliable));
}

// Checks the four ways a connection can end: either side goes, by stopping or by vanishing. The
// one that stays hears a different number for each kind, and if the owner goes it also leaves the
// lobby itself.
TEST(LanLost, AMemberThatStopsHasLeftAndOneThatVanishesIsLost) {
    struct Case {
        const char* how;
        bool ownerGoes;
        bool vanish;
        Lines heard;  // what the one that stays hears: member change (, left reason)
    };
    const std::vector<Case> cases = {
        {"guest stops", false, false, {"2"}},
        {"guest vanishes", false, true, {"4"}},
        {"host stops", true, false, {"2", "2"}},
        {"host vanishes", true, true, {"4", "3"}},
    };
    for (const Case& c : cases) {
        Folder f1, f2;
        LanPlayer host(f1, "o"), guest(f2, "m");
        LobbyId lobby = JoinedLobby(host, guest);
        LanPlayer& goes = c.ownerGoes ? host : guest;
        LanPlayer& stays = c.ownerGoes ? guest : host;
        // Read before the player goes, because after Vanish there is no service left to ask.
        UserId gone = goes->GetUserId();
        if (c.vanish) {
            goes.Vanish();
        } else {
            goes->Stop();
        }
        size_t expected = c.heard.size();
        // Only the remaining player's frames run. A stopped one is reported through its goodbye, a
        // vanished one only after the peer timeout.
        EXPECT_TRUE(Until({&stays}, [&] { return stays.told->lines.size() >= expected; })) << c.how;
        // When the host vanishes, for example, the guest hears the host's member line ending in 4
        // and then a left line ending in 3.
        Lines want = {"member " + Id(lobby) + " " + Id(gone) + " " + c.heard[0]};
        if (expected > 1) want.push_back("left " + Id(lobby) + " " + c.heard[1]);
        EXPECT_EQ(stays.told->Take(), want) << c.how;
        int v = 1;
        EXPECT_FALSE(stays->SendPacket(gone, &v, 4, SendKind::Reliable)) << c.how;
        // The count is 0 when the owner went, since the guest is no longer in a lobby; otherwise
        // the host remains alone.
        EXPECT_EQ(stays->GetLobbyMemberCount(lobby), c.ownerGoes ? 0u : 1u) << c.how;
    }
}

// A twin is a second player on a folder already in use. It reads the same identifier file and so
// claims the same user as the player it copies.
TEST_F(LanLobby, AConnectionClaimingAnIdentifierAlreadyThereIsRefused) {
    struct Case {
        const char* claims;
        bool memberFirst;
        const Folder* folder;
    };
    LobbyId lobby = Host();
    const std::vector<Case> cases = {
        {"the owner's", false, &hostFolder},
        {"a member's", true, &guestFolder},
    };
    for (const Case& c : cases) {
        LanPlayer twin(*c.folder, "twin");
        // Found while there was room: a full lobby is not listed.
        ASSERT_EQ(Search(twin), 1u) << c.claims;
        // In this case the lobby is full by the time the twin joins. The answer is still 3, the
        // taken identifier, and not the 2 that a full lobby gives, so the identifier is checked
        // first.
        if (c.memberFirst) {
            ASSERT_EQ(Search(guest), 1u);
            guest->JoinLobby(lobby);
            ASSERT_TRUE(Until({&host, &guest}, [&] { return guest.told->Has("entered " + Id(lobby) + " 0"); }));
            guest.told->Take();
        }
        twin->JoinLobby(lobby);
        EXPECT_TRUE(Until({&host, &guest, &twin}, [&] { return !twin.told->lines.empty(); })) << c.claims;
        EXPECT_EQ(twin.told->Take(), Lines{"entered " + Id(lobby) + " 3"}) << c.claims;
        EXPECT_EQ(host->GetLobbyMemberCount(lobby), c.memberFirst ? 2u : 1u) << c.claims;
        // The host's lines are not the subject here; they are dropped so that they don't pile up
        // across cases.
        host.told->Take();
    }
    EXPECT_TRUE(guest.told->lines.empty()) << "the member was not disturbed";
}

// An invitation names the lobby and nothing else: the join finds its owner
// by the identifier alone, without a search; a full lobby refuses and one
// that nobody holds fails once, when the join's time is up.
TEST_F(LanLobby, ALobbyIsJoinedByItsIdentifierAloneWithoutASearch) {
    const LobbyId lobby = Host();
    guest->JoinLobby(lobby);
    ASSERT_TRUE(Until({&host, &guest}, [&] { return guest.told->Has("entered " + Id(lobby) + " 0"); }));
    EXPECT_EQ(guest->GetLobbyOwner(lobby), host->GetUserId());
    EXPECT_EQ(guest->GetLobbyData(lobby, "map"), "biome") << "the owner's welcome brings the data";
    // The guest can know it has entered before this check sees the host's count, so the host gets
    // frames to catch up.
    EXPECT_TRUE(Until({&host}, [&] { return host->GetLobbyMemberCount(lobby) == 2u; }));

    // The join to a lobby nobody holds ends only by this timeout, so it is kept short.
    const auto shortJoin = [](online::LanSettings& settings) { settings.joinTimeout = 0.5; };
    Folder thirdFolder;
    LanPlayer third(thirdFolder, "Third", shortJoin);
    const struct {
        LobbyId lobby;
        const char* told;
    } cases[] = {{lobby, " 2"}, {987654321, " 1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lobby);
        third->JoinLobby(c.lobby);
        ASSERT_TRUE(Until({&host, &guest, &third}, [&] { return !third.told->lines.empty(); }));
        // A few more frames give a second result time to appear; the exact comparison below would
        // then fail.
        for (int i = 0; i < 5; ++i) third->ProcessFrame();
        EXPECT_EQ(third.told->Take(), Lines{"entered " + Id(c.lobby) + c.told});
        // The refused player still learned the full lobby's count of 2, while an unknown lobby
        // counts 0.
        EXPECT_EQ(third->GetLobbyMemberCount(c.lobby), c.lobby == lobby ? 2u : 0u);
    }
    EXPECT_EQ(host->GetLobbyMemberCount(lobby), 2u) << "the full lobby kept its members";
}

// A guest that speaks raw ENet to a lobby's owner, saying what it likes.
class RawGuest {
public:
    // A client host: no address to listen on, one peer, two channels, no bandwidth limits.
    RawGuest() { host_ = enet_host_create(nullptr, 1, 2, 0, 0); }
    ~RawGuest() {
        if (host_) enet_host_destroy(host_);
    }
    bool Connect(LanPlayer& owner, uint16_t port) {
        ENetAddress address{};
        enet_address_set_host(&address, "127.0.0.1");
        address.port = port;
        peer_ = enet_host_connect(host_, &address, 2, 0);
        // The handshake needs both ends to run, so Until drives the owner's frames while the
        // condition pumps this side.
        return peer_ && Until({&owner}, [&] { Pump(); return connected_; });
    }
    // Needs a successful Connect first. ENet owns the packet once it is queued, and the flush
    // sends it now instead of at the next Pump.
    void Send(uint8_t channel, const std::vector<uint8_t>& bytes) {
        enet_peer_send(peer_, channel, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host_);
    }
    // Handles the waiting events without blocking. Nothing else moves this side of the connection,
    // so it must be called repeatedly while an answer is awaited. Messages that don't decode are
    // dropped.
    void Pump() {
        ENetEvent event;
        while (enet_host_service(host_, &event, 0) > 0) {
            if (event.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
            if (event.type == ENET_EVENT_TYPE_DISCONNECT) connected_ = false;
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                if (auto msg = online::lan::DecodeLobbyMsg(event.packet->data, event.packet->dataLength))
                    heard.push_back(*msg);
                // ENet hands a received packet over to the receiver, which has to free it.
                enet_packet_destroy(event.packet);
            }
        }
    }
    bool connected() const { return connected_; }
    std::vector<online::lan::LobbyMsg> heard;

private:
    ENetHost* host_ = nullptr;
    // Belongs to host_ and is freed with it, so it is never released by itself.
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
};

// The owner's connection port, as its answer to a search gives it.
uint16_t OwnerPort(LanPlayer& owner) {
    // Asks with a bare socket, as the port is not available from the service's interface here. The
    // owner must already hold a lobby with its "run" entry set.
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(TestPort());
    ::inet_pton(AF_INET, "127.255.255.255", &to.sin_addr);
    std::vector<uint8_t> query = online::lan::EncodeQuery({77, 0});
    ::sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    uint16_t port = 0;
    // The query is sent once, and the owner reads it in the frames run here. Answers without this
    // process's mark are ignored, as another process may share the discovery port. With no answer
    // the result is 0.
    Until({&owner}, [&] {
        uint8_t buffer[1500];
        ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0)
            if (auto answer = online::lan::DecodeAnswer(buffer, static_cast<size_t>(got)))
                if (answer->data.count("run") && answer->data.at("run") == Mark()) port = answer->port;
        return port != 0;
    });
    ::close(fd);
    return port;
}

// User and lobby are free to choose, so a test can claim an identifier or a lobby that isn't its
// own.
online::lan::LobbyMsg Hello(UserId user, LobbyId lobby) {
    online::lan::LobbyMsg m;
    m.kind = online::lan::LobbyMsgKind::Hello;
    m.user = user;
    m.lobby = lobby;
    m.name = "raw";
    return m;
}

// Raw guests send a packet after various openings. The packet may reach the host's reader only if
// a proper hello came first, and then under the user given in that hello.
TEST_F(LanLobby, AGuestCountsOnlyOnceItSaidWhoItIsAndNeverAsAnotherUser) {
    LobbyId lobby = Host();
    uint16_t port = OwnerPort(host);
    ASSERT_NE(port, 0);
    const std::vector<uint8_t> packet = {1, 2, 3};
    struct Case {
        const char* says;
        std::vector<std::vector<uint8_t>> lobbyMessages;
        // 0xff means that no answer is expected at all; other values are the code of the refusal.
        uint8_t refusal;  // 0: welcomed
    };
    // The order matters: the last case is refused only because the case before it was welcomed as
    // 0x77 and is still there.
    const std::vector<Case> cases = {
        {"nothing but a packet", {}, 0xff},
        {"garbage", {{9, 9, 9}, {}}, 0xff},
        {"a message before its hello", {{8, 1, 0, 7}}, 3},
        {"another lobby", {online::lan::EncodeLobbyMsg(Hello(0x77, lobby + 1))}, 1},
        {"the owner's identifier", {online::lan::EncodeLobbyMsg(Hello(host->GetUserId(), lobby))}, 3},
        {"who it is", {online::lan::EncodeLobbyMsg(Hello(0x77, lobby))}, 0},
        {"the identifier just taken", {online::lan::EncodeLobbyMsg(Hello(0x77, lobby))}, 3},
    };
    // Keeps every guest alive until the end. Destroying the welcomed one would lose the connection
    // that holds 0x77.
    std::vector<std::unique_ptr<RawGuest>> guests;
    for (const Case& c : cases) {
        guests.push_back(std::make_unique<RawGuest>());
        RawGuest& raw = *guests.back();
        ASSERT_TRUE(raw.Connect(host, port)) << c.says;
        // Lobby messages go on channel 1 and game packets on channel 0; the packet is sent last,
        // so a valid hello has gone out before it.
        for (const auto& m : c.lobbyMessages) raw.Send(1, m);
        raw.Send(0, packet);
        // Where no answer comes, a moment of the loopback's time.
        Until({&host}, [&] {
            raw.Pump();
            // Without an expected answer this stays false on purpose, and Until simply runs for
            // its 200 milliseconds.
            return c.refusal == 0xff ? false : !raw.heard.empty();
        }, c.refusal == 0xff ? 200 : 5000);
        uint32_t size = 0;
        UserId sender = 0;
        uint8_t got[8];
        // Returns false if no packet is waiting, which is how a dropped packet shows.
        bool read = host->ReadPacket(got, sizeof got, &size, &sender);
        if (c.refusal == 0) {
            ASSERT_EQ(raw.heard.size(), 1u) << c.says;
            EXPECT_EQ(raw.heard[0].kind, online::lan::LobbyMsgKind::Welcome) << c.says;
            EXPECT_TRUE(read) << c.says;
            EXPECT_EQ(sender, 0x77u) << c.says << ": the sender its connection was bound to";
            EXPECT_EQ(host->GetLobbyMemberCount(lobby), 2u);
        } else {
            EXPECT_FALSE(read) << c.says << ": nothing counts before the hello";
            if (c.refusal != 0xff) {
                ASSERT_EQ(raw.heard.size(), 1u) << c.says;
                EXPECT_EQ(raw.heard[0].kind, online::lan::LobbyMsgKind::Refuse) << c.says;
                EXPECT_EQ(raw.heard[0].code, c.refusal) << c.says;
            }
        }
    }
    // After all the refusals the one accepted guest is still the second member.
    EXPECT_EQ(host->GetLobbyMemberByIndex(lobby, 1), 0x77u);
}

// ---- The user identifier and the statistics --------------------------------

TEST(LanUser, TheIdentifierIsMadeOncePerUserFolder) {
    Folder one, two;
    UserId first = 0;
    {
        // The inner scope ends the first run before the folder is opened again, as a restart
        // would.
        LanPlayer p(one);
        first = p->GetUserId();
        EXPECT_NE(first, 0u);
    }
    LanPlayer again(one), other(two);
    EXPECT_EQ(again->GetUserId(), first);
    EXPECT_NE(other->GetUserId(), first);

    // An unreadable identifier is replaced by a new one and written back as a decimal with a
    // newline. The old contents are kept beside it with the ending .bad.
    WriteAll(two.File(online::kUserIdFile), "not a number");
    LanPlayer replaced(two);
    EXPECT_NE(replaced->GetUserId(), 0u);
    EXPECT_EQ(ReadAll(two.File(online::kUserIdFile)) , std::to_string(replaced->GetUserId()) + "\n");
    EXPECT_EQ(ReadAll(two.File(online::kUserIdFile) + ".bad"), "not a number");
}

TEST(LanStats, StoredValuesComeBackInTheNextRunOfTheSameFolder) {
    Folder folder;
    {
        LanPlayer run(folder);
        EXPECT_EQ(run->GetStatInt("stat_mwin"), 0);
        EXPECT_TRUE(run->SetStatInt("stat_mwin", 12));
        EXPECT_TRUE(run->SetStatInt("stat_mreputation", -4));
        EXPECT_EQ(run->GetStatInt("stat_mwin"), 12) << "a set shows at once";
        EXPECT_TRUE(run->SetAchievement("ACH_SLIDERS"));
        EXPECT_TRUE(run->StoreStats());
        // A finished store must not leave its temporary file behind.
        EXPECT_FALSE(fs::exists(folder.File(online::kStatsFile) + std::string(".tmp")));
    }
    LanPlayer next(folder);
    EXPECT_EQ(next->GetStatInt("stat_mwin"), 0) << "not read before the request";
    // Set before the file is read, to show that the later request merges the stored values in and
    // doesn't overwrite this one.
    next->SetStatInt("stat_mdefeat", 2);
    next->RequestUserStats(next->GetUserId());
    // Another user's statistics can't be had here, and the request is answered with a failure line
    // rather than silence.
    next->RequestUserStats(next->GetUserId() + 1);
    next->ProcessFrame();
    EXPECT_EQ(next.told->Take(), (Lines{"stats " + Id(next->GetUserId()), "stats failed " + Id(next->GetUserId() + 1)}));
    EXPECT_EQ(next->GetStatInt("stat_mwin"), 12);
    EXPECT_EQ(next->GetStatInt("stat_mreputation"), -4);
    EXPECT_EQ(next->GetStatInt("stat_mdefeat"), 2) << "this run's set stays over what was read";
    EXPECT_TRUE(next->GetAchievement("ACH_SLIDERS"));
    EXPECT_FALSE(next->GetAchievement("ACH_LIBERATOR"));
}

// The second run stores without ever requesting. If it wrote only its own value, the first run's 5
// wins would be gone, so the store has to merge in what the file holds.
TEST(LanStats, AStoreBeforeTheRequestKeepsWhatTheFileHeld) {
    Folder folder;
    {
        LanPlayer run(folder);
        run->SetStatInt("stat_mwin", 5);
        ASSERT_TRUE(run->StoreStats());
    }
    {
        LanPlayer run(folder);
        run->SetStatInt("stat_mdefeat", 1);
        ASSERT_TRUE(run->StoreStats());  // never asked for the statistics
    }
    online::StatsRecord kept;
    ASSERT_EQ(online::LoadStatsFile(folder.File(online::kStatsFile), &kept), online::StatsLoad::Read);
    EXPECT_EQ(kept.stats, (std::map<std::string, int32_t>{{"stat_mdefeat", 1}, {"stat_mwin", 5}}));
}

TEST(LanStats, ACorruptFileIsSetAsideAndNeverWrittenOver) {
    online::StatsRecord record;
    record.stats = {{"stat_mwin", 3}, {"stat_mversion", 5}};
    record.achievements = {{"ACH_SLIDERS", true}, {"ACH_LIBERATOR", false}};
    const std::vector<uint8_t> good = online::EncodeStats(record);
    // Damages a fresh copy each time, so that every case differs from the good bytes by its own
    // change only.
    auto changed = [&](const std::function<void(std::vector<uint8_t>&)>& change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    struct Case {
        const char* fault;
        std::vector<uint8_t> bytes;
    };
    // Each entry spoils the file in one way: its length, a byte inside, its beginning or its
    // count.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 5)},
        {"one byte flipped", changed([](std::vector<uint8_t>& b) { b[14] ^= 0x20; })},
        {"a byte more", changed([](std::vector<uint8_t>& b) { b.push_back(0); })},
        {"another magic", changed([](std::vector<uint8_t>& b) { b[0] = 'X'; })},
        {"a huge count", changed([](std::vector<uint8_t>& b) { b[8] = 0xff; b[9] = 0xff; b[10] = 0xff; })},
    };
    for (const Case& c : cases) {
        Folder folder;
        const std::string path = folder.File(online::kStatsFile);
        const std::string bytes(c.bytes.begin(), c.bytes.end());
        WriteAll(path, bytes);
        {
            LanPlayer run(folder);
            run->RequestUserStats(run->GetUserId());
            run->ProcessFrame();
            // A corrupt file is not reported as a failure: the request succeeds with empty
            // statistics and play can go on.
            EXPECT_EQ(run.told->Take(), Lines{"stats " + Id(run->GetUserId())}) << c.fault;
            EXPECT_EQ(run->GetStatInt("stat_mwin"), 0) << c.fault << ": starts empty";
            run->SetStatInt("stat_mdefeat", 1);
            EXPECT_TRUE(run->StoreStats()) << c.fault;
        }
        EXPECT_EQ(ReadAll(path + ".bad"), bytes) << c.fault << ": kept aside as it was";
        online::StatsRecord now;
        EXPECT_EQ(online::LoadStatsFile(path, &now), online::StatsLoad::Read) << c.fault;
        // The new file holds only this run's value; nothing from the damaged bytes has leaked in.
        EXPECT_EQ(now.stats, (std::map<std::string, int32_t>{{"stat_mdefeat", 1}})) << c.fault;
    }
    // The undamaged bytes do decode and give back both maps, so the cases above fail because of
    // their damage. An achievement stored as false comes back as an entry too.
    std::optional<online::StatsRecord> back = online::DecodeStats(good.data(), good.size());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->stats, record.stats);
    EXPECT_EQ(back->achievements, record.achievements);
}

TEST(LanStats, ASecondCorruptFileIsKeptBesideTheFirst) {
    Folder folder;
    const std::string path = folder.File(online::kStatsFile);
    // The name for setting a file aside is already taken, so the second one must get a numbered
    // name and leave the first as it was.
    WriteAll(path + ".bad", "first");
    WriteAll(path, "second");
    online::StatsRecord record;
    EXPECT_EQ(online::LoadStatsFile(path, &record), online::StatsLoad::Corrupt);
    EXPECT_EQ(ReadAll(path + ".bad"), "first");
    EXPECT_EQ(ReadAll(path + ".bad1"), "second");
    // The corrupt file was moved, not copied, so the path is free for the next store.
    EXPECT_FALSE(fs::exists(path));
}

// ---- Settings ---------------------------------------------------------------

TEST(LanSettingsTest, TheEnvironmentChoosesTheBackEndPortBroadcastAndName) {
    // Environment variables belong to the whole process, so the test starts from a known state and
    // unsets each variable when done, or later tests would see them.
    unsetenv(online::kBackendVariable);
    EXPECT_FALSE(online::BackendFromEnvironment("/tmp"));
    setenv(online::kBackendVariable, "offline", 1);
    EXPECT_FALSE(online::BackendFromEnvironment("/tmp"));
    setenv(online::kBackendVariable, "lan", 1);
    EXPECT_TRUE(online::BackendFromEnvironment("/tmp"));
    unsetenv(online::kBackendVariable);

    setenv(online::kDiscoveryPortVariable, "40001", 1);
    setenv(online::kBroadcastVariable, "127.255.255.255", 1);
    setenv(online::kPersonaNameVariable, "Ada", 1);
    online::LanSettings s = online::LanSettingsFromEnvironment("/u");
    EXPECT_EQ(s.discoveryPort, 40001);
    EXPECT_EQ(s.broadcastAddress, "127.255.255.255");
    EXPECT_EQ(s.personaName, "Ada");
    EXPECT_EQ(s.userFolder, "/u");
    // Zero, a number above 65535, digits followed by letters, and nothing at all: each is ignored
    // as a whole and the default port is kept, so "12ab" does not become 12.
    for (const char* bad : {"0", "70000", "12ab", ""}) {
        setenv(online::kDiscoveryPortVariable, bad, 1);
        EXPECT_EQ(online::LanSettingsFromEnvironment("/u").discoveryPort, online::LanSettings().discoveryPort) << bad;
    }
    unsetenv(online::kDiscoveryPortVariable);
    unsetenv(online::kBroadcastVariable);
    unsetenv(online::kPersonaNameVariable);
    EXPECT_FALSE(online::LanSettingsFromEnvironment("/u").personaName.empty()) << "the login name";
}

}  // namespace
