// Two game processes, each with its own application and user folder, meet
// on the LAN back end over the loopback: one hosts its generated level, the
// other finds the lobby by a search, joins, receives the world and the
// host's buildings and plays. A block dug on either side vanishes on the
// other; when the joining process dies the host shows its "Disconnect"
// banner. Then two home colonies go through the lobby itself: both search
// for the same map, meet, agree, play the match and come home, co-operative
// with what they gathered, competitive with one side's defeat and the
// other's victory.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

// The result dialog's rows, and the row of the spell energy among them.
constexpr int kResultRows = 6;
constexpr int kSpellEnergy = 5;

// A child of the peer program, talking over a socket pair.
class PeerProcess {
public:
    PeerProcess(const std::string& role, const std::string& folder, const std::vector<std::string>& environment,
                const std::string& choice = {}, const std::vector<std::string>& extra = {})
        : errorsPath(folder + "/errors.txt") {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        FILE* errors = std::fopen(errorsPath.c_str(), "w");
        testsupport::SpawnOptions options;
        options.environment = environment;
        options.keep = ends[1];
        options.closeInChild = ends[0];
        options.errorsTo = errors ? fileno(errors) : -1;
        std::vector<std::string> arguments{NET_PEER_PROGRAM_PATH, role, folder, std::to_string(ends[1])};
        if (!choice.empty()) arguments.push_back(choice);
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        pid = testsupport::Spawn(arguments, options);
        if (errors) std::fclose(errors);
        close(ends[1]);
        socket_ = ends[0];
    }
    ~PeerProcess() {
        Kill();
        if (socket_ >= 0) close(socket_);
    }
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;

    void Send(const std::string& command) {
        const std::string line = command + "\n";
        if (write(socket_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ADD_FAILURE() << "no " << command;
    }
    // The next report line starting with prefix, within the seconds; every
    // line read on the way is kept in lines. Empty when none came.
    std::string WaitFor(const std::string& prefix, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            for (size_t at; (at = buffer_.find('\n')) != std::string::npos;) {
                const std::string line = buffer_.substr(0, at);
                buffer_.erase(0, at + 1);
                lines.push_back(line);
                if (line.rfind(prefix, 0) == 0) return line;
                if (line.rfind("fail", 0) == 0) return {};
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return {};
            pollfd p{socket_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char bytes[4096];
            const ssize_t got = read(socket_, bytes, sizeof bytes);
            if (got <= 0) return {};
            buffer_.append(bytes, static_cast<size_t>(got));
        }
    }
    // Whether a line starting with prefix came, read already (from the line
    // at since on) or within the seconds: for reports whose order against
    // others is not fixed.
    bool Saw(const std::string& prefix, double seconds) {
        for (size_t i = since; i < lines.size(); ++i)
            if (lines[i].rfind(prefix, 0) == 0) return true;
        return !WaitFor(prefix, seconds).empty();
    }
    // The foreground of the cell as this side sees it; -3 when it did not say.
    int Cell(int x, int y) {
        Send("cell " + std::to_string(x) + " " + std::to_string(y));
        const std::string line = WaitFor("cell " + std::to_string(x) + " " + std::to_string(y) + " ", 5.0);
        return line.empty() ? -3 : std::stoi(line.substr(line.rfind(' ') + 1));
    }
    // Asks until the cell is empty or the seconds ran out.
    bool BecomesEmpty(int x, int y, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end)
            if (Cell(x, y) == -1) return true;
        return false;
    }
    // The first number of the answer to a command, or the fallback.
    int Ask(const std::string& command, const std::string& answer, int fallback = -1000) {
        Send(command);
        const std::string line = WaitFor(answer + " ", 5.0);
        return line.empty() ? fallback : std::atoi(line.c_str() + answer.size() + 1);
    }
    // "buildings OWN COPIES" within the seconds: the side's own announced
    // world objects and its copies of the peer's; false when no answer came.
    bool Buildings(int& own, int& copies) {
        Send("buildings");
        return std::sscanf(WaitFor("buildings ", 5.0).c_str(), "buildings %d %d", &own, &copies) == 2;
    }
    // Asks the command until its answer (the line that starts with the
    // command and a space) is accepted, within the seconds.
    bool AskUntil(const std::string& command, double seconds, const std::function<bool(const std::string&)>& accepted) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Send(command);
            if (accepted(WaitFor(command + " ", 5.0))) return true;
            usleep(50000);
        }
        return false;
    }
    // "dwarves OWN REMOTE" once the other side's dwarves are here.
    bool SeesDwarves(int own, int remote, double seconds) {
        return AskUntil("dwarves", seconds, [&](const std::string& line) {
            int o = 0, r = 0;
            return std::sscanf(line.c_str(), "dwarves %d %d", &o, &r) == 2 && o >= own && r >= remote;
        });
    }
    // Cuts the return countdown once it runs; what it stood at, or -1 when
    // it did not start within the seconds.
    int CutCountdown(int to, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            const int was = Ask("countdown " + std::to_string(to), "countdown");
            if (was > to) return was;
            usleep(50000);
        }
        return -1;
    }
    // Whether the match totals of the index come to own and opponent
    // within the seconds.
    bool HasTotals(int index, int own, int opponent, double seconds) {
        return AskUntil("totals " + std::to_string(index), seconds, [&](const std::string& line) {
            int o = -1, p = -1;
            return std::sscanf(line.c_str(), "totals %*d %d %d", &o, &p) == 2 && o == own && p == opponent;
        });
    }
    // The texts of the result dialog's rows, this side's then the
    // opponent's, once all of them have counted; empty when the dialog did
    // not get there within the seconds.
    std::vector<std::string> CountedRows(double seconds) {
        std::vector<std::string> rows;
        const bool counted = AskUntil("rows", seconds, [&rows](const std::string& line) {
            std::istringstream words(line);
            std::string head;
            int step = -1;
            words >> head >> step;
            rows.clear();
            for (std::string w; words >> w;) rows.push_back(w);
            return step >= kResultRows && rows.size() == 2u * kResultRows;
        });
        return counted ? rows : std::vector<std::string>();
    }
    void Kill() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }
    std::string Errors() const { return testsupport::ReadFile(errorsPath); }
    std::string Lines() const {
        std::string all;
        for (const std::string& l : lines) all += l + "\n";
        return all;
    }

    pid_t pid = -1;
    std::string errorsPath;
    std::vector<std::string> lines;
    size_t since = 0;

private:
    int socket_ = -1;
    std::string buffer_;
};

// The environment of one side; every run gets a discovery port of its own,
// so that runs at once search apart.
std::vector<std::string> Environment(const std::string& port, const std::string& name) {
    return {"TOLVANE_ONLINE_BACKEND=lan", "TOLVANE_ONLINE_DISCOVERY_PORT=" + port,
            "TOLVANE_ONLINE_BROADCAST=127.255.255.255", "TOLVANE_ONLINE_PERSONA_NAME=" + name, "ALSOFT_DRIVERS=null"};
}
std::string DiscoveryPort(int test) { return std::to_string(30000 + (getpid() * 131 + 7919 + test * 997) % 20000); }

// The cell a "solid" report names.
bool SolidCell(const std::string& line, int& x, int& y) { return std::sscanf(line.c_str(), "solid %d %d", &x, &y) == 2; }

// A plain block near the finder's home, the same on both sides, dug by the
// digger: it vanishes on the finder's side too.
void DigIsSeenOnTheOther(PeerProcess& finder, PeerProcess& digger) {
    const auto story = [&] { return finder.Lines() + finder.Errors() + digger.Lines() + digger.Errors(); };
    int x = 0, y = 0;
    finder.Send("solid");
    ASSERT_TRUE(SolidCell(finder.WaitFor("solid", 5.0), x, y)) << story();
    const int block = finder.Cell(x, y);
    ASSERT_GE(block, 0) << story();
    EXPECT_EQ(digger.Cell(x, y), block) << "both sides hold the same world\n" << story();
    digger.Send("dig " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_EQ(digger.WaitFor("dug", 5.0), "dug " + std::to_string(x) + " " + std::to_string(y) + " -1") << story();
    EXPECT_TRUE(finder.BecomesEmpty(x, y, 5.0)) << "the dig reached the other side\n" << story();
}

using GridCell = std::pair<int, int>;

// Asks until the object (or the copy) lies still in a cell that the test
// accepts, within the seconds; at holds the cell it was last seen in.
bool LiesStill(PeerProcess& side, int id, GridCell& at, double seconds,
               const std::function<bool(int, int)>& accepted = [](int, int) { return true; }) {
    return side.AskUntil("object " + std::to_string(id), seconds, [&](const std::string& line) {
        char state[16] = {};
        int x = 0, y = 0;
        if (std::sscanf(line.c_str(), "object %*d %d %d %15s", &x, &y, state) != 3) return false;
        at = {x, y};
        return std::string(state) == "resting" && accepted(x, y);
    });
}

// An object the owner drops falls and comes to rest; the other side's copy
// lies in the same cell. Then the owner lifts it aside and it falls again:
// only the motion correction of its landing moves the copy there, since
// the copy rests where it lay.
void DroppedObjectLandsAlikeOnTheOther(PeerProcess& owner, PeerProcess& other) {
    const auto story = [&] { return owner.Lines() + owner.Errors() + other.Lines() + other.Errors(); };
    owner.Send("drop stone");
    int id = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(owner.WaitFor("dropped ", 5.0).c_str(), "dropped %d %d %d", &id, &x, &y), 3) << story();
    GridCell landed;
    ASSERT_TRUE(LiesStill(owner, id, landed, 30.0)) << "the drop comes to rest\n" << story();
    GridCell copy{-1, -1};
    EXPECT_TRUE(LiesStill(other, id, copy, 30.0, [&](int cx, int cy) { return GridCell{cx, cy} == landed; }))
        << "the copy lies at " << landed.first << "," << landed.second << " too\n" << story();

    owner.Send("throw " + std::to_string(id) + " 3");
    ASSERT_EQ(std::sscanf(owner.WaitFor("thrown ", 5.0).c_str(), "thrown %*d %d %d", &x, &y), 2) << story();
    ASSERT_NE(x, landed.first);
    GridCell again;
    ASSERT_TRUE(LiesStill(owner, id, again, 30.0, [&](int cx, int) { return cx != landed.first; }))
        << "the lifted object lands in another column\n" << story();
    EXPECT_TRUE(LiesStill(other, id, copy, 30.0, [&](int cx, int cy) { return GridCell{cx, cy} == again; }))
        << "the copy follows to " << again.first << "," << again.second << "; it was at " << copy.first << ","
        << copy.second << "\n" << story();
}

TEST(TwoProcessMatchTest, AJoinedProcessPlaysTheHostsWorldAndEachDigReachesTheOther) {
    testsupport::TempDir hostFolder, joinFolder;
    const std::string port = DiscoveryPort(0);
    const auto environment = [&port](const std::string& name) { return Environment(port, name); };
    PeerProcess host("host", hostFolder.path(), environment("Hoster"));
    ASSERT_GT(host.pid, 0);
    ASSERT_NE(host.WaitFor("lobby", 60.0), "") << host.Lines() << host.Errors();
    PeerProcess join("join", joinFolder.path(), environment("Joiner"));
    ASSERT_GT(join.pid, 0);
    ASSERT_NE(join.WaitFor("joined", 60.0), "") << join.Lines() << join.Errors();
    ASSERT_NE(host.WaitFor("state 4", 30.0), "") << host.Lines() << host.Errors() << join.Lines() << join.Errors();
    ASSERT_NE(join.WaitFor("state 4", 30.0), "") << join.Lines() << join.Errors();

    // The host's buildings stand on the joined side as the host's copies.
    int hostOwn = 0, hostCopies = 0, joinOwn = 0, joinCopies = -1;
    ASSERT_TRUE(host.Buildings(hostOwn, hostCopies)) << host.Lines();
    EXPECT_GT(hostOwn, 0) << "the host's level has buildings";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (join.Buildings(joinOwn, joinCopies) && joinCopies < hostOwn && std::chrono::steady_clock::now() < end)
        usleep(100000);
    EXPECT_EQ(joinCopies, hostOwn) << join.Lines() << join.Errors();

    // The joined side digs a block of the host's ground, and the host one
    // that the joined side finds.
    DigIsSeenOnTheOther(host, join);
    DigIsSeenOnTheOther(join, host);

    // What the host drops and moves lies alike on the joined side.
    DroppedObjectLandsAlikeOnTheOther(host, join);

    // The joined process dies: the host loses it and shows the banner.
    join.Kill();
    const std::string banner = host.WaitFor("banner ", 15.0);
    EXPECT_NE(banner, "") << host.Lines() << host.Errors();
    std::printf("host banner after the joined process died: \"%s\"\n", banner.substr(banner.find(' ') + 1).c_str());
    // The shipped text of "Disconnect".
    EXPECT_EQ(banner, "banner The connection to the other player was lost.");
}

// Each side's home colony, saved, with its dwarves and its stone.
void AtHome(PeerProcess& side, const std::string& story) {
    int dwarves = 0, stone = 0;
    ASSERT_EQ(std::sscanf(side.WaitFor("home ", 60.0).c_str(), "home %d %d", &dwarves, &stone), 2) << story;
    EXPECT_GE(dwarves, 5);
    EXPECT_EQ(stone, 25);
}

std::string TwoStories(const PeerProcess& first, const PeerProcess& second) {
    return "-- first:\n" + first.Lines() + first.Errors() + "-- second:\n" + second.Lines() + second.Errors();
}

// The host and the client that met in a lobby play one match of the mode,
// announced by the banner of the key, on its level, each side's dwarves
// walking on the other side too.
void InOneMatch(PeerProcess& host, PeerProcess& client, int mode, const char* banner, const std::string& story) {
    const std::string agreed = "mode " + std::to_string(mode) + " ";
    for (PeerProcess* side : {&host, &client}) {
        EXPECT_TRUE(side->Saw(agreed, 5.0)) << "both play one mode\n" << story;
        EXPECT_TRUE(side->Saw(std::string("shown ") + banner, 5.0)) << story;
        ASSERT_TRUE(side->Saw("level biome", 30.0)) << story;
        side->since = side->lines.size();
    }
    ASSERT_TRUE(host.Saw("state 4", 30.0)) << story;
    ASSERT_TRUE(client.Saw("state 4", 30.0)) << "the client received the world\n" << story;
    EXPECT_TRUE(host.SeesDwarves(5, 5, 10.0)) << story;
    EXPECT_TRUE(client.SeesDwarves(5, 5, 10.0)) << story;
}

// The match is over on both sides: the game mode and result, and the banner.
void BothEnd(PeerProcess& a, PeerProcess& b, const std::string& mode, const std::string& banner,
             const std::string& story) {
    for (PeerProcess* side : {&a, &b}) {
        EXPECT_TRUE(side->Saw(mode, 20.0)) << story;
        EXPECT_TRUE(side->Saw(banner, 20.0)) << story;
    }
}

// Back on the home level: the stock as saved and what came home, loose or
// already in a dwarf's hands. The home dwarves start carrying the loose
// stone into the stock at once, so on a slow machine part of it may
// already lie there.
void CameHome(PeerProcess& side, int gathered, const std::string& story) {
    ASSERT_TRUE(side.Saw("level home", 20.0)) << story;
    side.Send("stock stone");
    int stock = -1, loose = -1;
    const std::string reply = side.WaitFor("stock stone ", 5.0);
    ASSERT_EQ(std::sscanf(reply.c_str(), "stock stone %d %d", &stock, &loose), 2) << reply << story;
    EXPECT_GE(stock, 25) << "the stock as saved before the match";
    EXPECT_EQ(stock + loose, 25 + gathered) << reply << story;
}

// Two home colonies with their lobbies, both loaded at once; the second
// begins its search only after the first made its lobby and waits in it. A
// real pair of players meets the same way, one found and one waiting;
// begun at once, both would make lobbies of their own and race.
class LobbyMatchPair {
public:
    LobbyMatchPair(const char* choice, int test)
        : port(DiscoveryPort(test)),
          first("match", firstFolder.path(), Environment(port, "Firstling"), choice),
          second("match", secondFolder.path(), Environment(port, "Secondling"), choice) {}

    // Both at home with their colonies, then in one match on its level,
    // announced by the banner of the key.
    void Meet(int mode, const char* banner) {
        ASSERT_GT(first.pid, 0);
        ASSERT_GT(second.pid, 0);
        for (PeerProcess* side : {&first, &second}) {
            AtHome(*side, Story());
            if (::testing::Test::HasFatalFailure()) return;
        }
        first.Send("go");
        ASSERT_NE(first.WaitFor("log Done. Lobby:", 30.0), "") << Story();
        second.Send("go");
        for (PeerProcess* side : {&first, &second}) ASSERT_TRUE(side->Saw("log Found players", 30.0)) << Story();
        // The waiting side hosts, unless the second missed its lobby and
        // made one of its own, which the first then joined.
        host = first.Saw("log I am server.", 1.0) ? &first : &second;
        client = host == &first ? &second : &first;
        ASSERT_TRUE(client->Saw("log I am client.", 1.0)) << Story();
        InOneMatch(*host, *client, mode, banner, Story());
    }
    // What both sides reported and logged, for a failure.
    std::string Story() const { return TwoStories(first, second); }
    void CameHome(PeerProcess& side, int gathered) { ::CameHome(side, gathered, Story()); }

    testsupport::TempDir firstFolder, secondFolder;
    std::string port;
    PeerProcess first, second;
    // The two sides' roles in the match, once they met.
    PeerProcess* host = nullptr;
    PeerProcess* client = nullptr;
};

TEST(TwoProcessMatchTest, TwoColoniesMeetThroughTheLobbyPlayTogetherAndComeHomeWithWhatTheyGathered) {
    LobbyMatchPair pair("coop", 1);
    pair.Meet(2, "FriendGame");
    if (HasFatalFailure()) return;
    PeerProcess& host = *pair.host;
    PeerProcess& client = *pair.client;

    // A block dug on either side vanishes on the other.
    DigIsSeenOnTheOther(host, client);
    DigIsSeenOnTheOther(client, host);

    // Both gather; the host's time runs out and ends the client's match too.
    host.Send("gain stone 12");
    client.Send("gain stone 9");
    EXPECT_EQ(host.Ask("timeleft 1", "countdown"), -1) << "no countdown runs in a co-operative match";
    BothEnd(host, client, "mode 3 result 2", "shown ReturnToHome", pair.Story());
    pair.CameHome(host, 12);
    pair.CameHome(client, 9);
}

TEST(TwoProcessMatchTest, ACompetitiveMatchEndsWithOneSidesDefeatAndTheOthersVictory) {
    LobbyMatchPair pair("versus", 2);
    pair.Meet(1, "WarGame");
    if (HasFatalFailure()) return;
    PeerProcess& host = *pair.host;
    PeerProcess& client = *pair.client;

    // Each side casts a spell: its mana counts in its own spell energy, and
    // each side's figure reaches the other before the match ends.
    const int hostPaid = host.Ask("cast rain_scroll", "cast rain_scroll", 0);
    const int clientPaid = client.Ask("cast rain_scroll", "cast rain_scroll", 0);
    ASSERT_GT(hostPaid, 0) << pair.Story();
    ASSERT_GT(clientPaid, 0) << pair.Story();
    EXPECT_TRUE(host.HasTotals(kSpellEnergy, hostPaid, clientPaid, 20.0)) << pair.Story();
    EXPECT_TRUE(client.HasTotals(kSpellEnergy, clientPaid, hostPaid, 20.0)) << pair.Story();

    // The client gives up: its defeat reaches the host as message 52.
    client.Send("signal i_defeat");
    EXPECT_TRUE(client.Saw("mode 1 result 1", 5.0)) << pair.Story();
    EXPECT_TRUE(host.Saw("log Opponent death.", 10.0)) << pair.Story();
    EXPECT_TRUE(host.Saw("mode 1 result 0", 5.0)) << pair.Story();
    EXPECT_TRUE(host.Saw("shown OpponentDeath", 10.0)) << pair.Story();
    // The winner is shown the match's result at once.
    EXPECT_TRUE(host.Saw("result dialog", 10.0)) << pair.Story();

    // The match is over for both: the five minutes of a lost partner start,
    // cut short here (to a minute, time enough for the result's rows).
    EXPECT_GT(host.CutCountdown(60, 15.0), 290) << pair.Story();
    EXPECT_GT(client.CutCountdown(60, 15.0), 290) << pair.Story();
    // Once the result's rows have counted up, the spell energy's row reads
    // what each side spent.
    const std::vector<std::string> rows = host.CountedRows(60.0);
    ASSERT_EQ(rows.size(), 2u * kResultRows) << pair.Story();
    EXPECT_EQ(rows[kSpellEnergy], std::to_string(hostPaid)) << pair.Story();
    EXPECT_EQ(rows[kResultRows + kSpellEnergy], std::to_string(clientPaid)) << pair.Story();

    // The minute is cut short too, and each side shows its result.
    for (PeerProcess* side : {&host, &client}) EXPECT_LE(side->Ask("countdown 1", "countdown"), 60) << pair.Story();
    EXPECT_TRUE(host.Saw("shown YouWin", 30.0)) << pair.Story();
    EXPECT_TRUE(client.Saw("shown YouDefeat", 30.0)) << pair.Story();
    pair.CameHome(host, 0);
    pair.CameHome(client, 0);
}

// A competitive match that nobody loses ends on time: the host digs out the
// biome's main chest in its half, the client's copy of it opens too, the
// awards drop there on both sides, and the five minutes the prize starts on
// both (cut short here) bring both sides home.
TEST(TwoProcessMatchTest, TheMainPrizeOfACompetitiveMatchDropsItsAwardsAndItsMinutesBringBothHome) {
    LobbyMatchPair pair("versus", 3);
    pair.Meet(1, "WarGame");
    if (HasFatalFailure()) return;
    PeerProcess& host = *pair.host;
    PeerProcess& client = *pair.client;

    host.Send("stock money");
    int stock = -1, before = -1, clientBefore = -1;
    ASSERT_EQ(std::sscanf(host.WaitFor("stock money ", 5.0).c_str(), "stock money %d %d", &stock, &before), 2);
    client.Send("stock money");
    ASSERT_EQ(std::sscanf(client.WaitFor("stock money ", 5.0).c_str(), "stock money %d %d", &stock, &clientBefore), 2);
    host.Send("prize");
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(host.WaitFor("prize ", 5.0).c_str(), "prize %d %d", &x, &y), 2) << pair.Story();
    // The client's copy of the chest opens too, and its five minutes run.
    const std::string chest = "chest " + std::to_string(x) + " " + std::to_string(y) + " ";
    std::string seen;
    for (int ask = 0; ask < 100 && seen != chest + "opened"; ++ask) {
        client.Send(chest.substr(0, chest.size() - 1));
        seen = client.WaitFor(chest, 5.0);
        if (seen != chest + "opened") usleep(100000);
    }
    EXPECT_EQ(seen, chest + "opened") << "the host's dig opened the client's copy\n" << pair.Story();
    EXPECT_GT(client.CutCountdown(290, 20.0), 290) << "the prize's minutes on the client\n" << pair.Story();
    EXPECT_GT(host.CutCountdown(1, 20.0), 290) << "the prize's five minutes\n" << pair.Story();
    host.Send("stock money");
    int after = -1;
    ASSERT_EQ(std::sscanf(host.WaitFor("stock money ", 5.0).c_str(), "stock money %d %d", &stock, &after), 2);
    EXPECT_GE(after - before, 20) << "the level's money award lies at the chest\n" << pair.Story();
    // The host's award reaches the client as the host's dropped objects.
    int clientAfter = -1;
    for (int ask = 0; ask < 50 && clientAfter - clientBefore < 20; ++ask) {
        client.Send("stock money");
        ASSERT_EQ(std::sscanf(client.WaitFor("stock money ", 5.0).c_str(), "stock money %d %d", &stock, &clientAfter), 2);
        if (clientAfter - clientBefore < 20) usleep(100000);
    }
    EXPECT_GE(clientAfter - clientBefore, 20) << "the award lies on the client's side too\n" << pair.Story();
    EXPECT_FALSE(host.Saw("result dialog", 0.5)) << "a competitive match plays on after the prize";

    // The host's time is up, and so is the client's.
    BothEnd(host, client, "mode 3 ", "shown ", pair.Story());
    pair.CameHome(host, 0);
    pair.CameHome(client, 0);
}

// A friend's invitation: the first colony ticks "invite a friend", and its
// closed lobby's text ("+connect_lobby <id>", what the overlay shows) is the
// command line of the second, whose game joins that lobby without a search
// as soon as its home colony plays; they play together and come home.
TEST(TwoProcessMatchTest, AnInvitedFriendJoinsTheInvitingLobbyByItsIdentifier) {
    testsupport::TempDir firstFolder, secondFolder;
    const std::string port = DiscoveryPort(4);
    PeerProcess first("match", firstFolder.path(), Environment(port, "Inviter"), "coop");
    ASSERT_GT(first.pid, 0);
    AtHome(first, first.Lines() + first.Errors());
    if (HasFatalFailure()) return;
    first.Send("invite");
    const std::string invite = first.WaitFor("log invite: +connect_lobby ", 30.0);
    ASSERT_NE(invite, "") << first.Lines() << first.Errors();
    const std::string lobby = invite.substr(invite.rfind(' ') + 1);
    EXPECT_TRUE(first.Saw("log Done. Lobby:", 1.0));

    PeerProcess second("invited", secondFolder.path(), Environment(port, "Friend"), "coop",
                       {"+connect_lobby", lobby});
    ASSERT_GT(second.pid, 0);
    const auto story = [&] { return TwoStories(first, second); };
    AtHome(second, story());
    if (HasFatalFailure()) return;
    ASSERT_TRUE(second.Saw("log Join to lobby", 30.0)) << story();
    for (PeerProcess* side : {&first, &second}) ASSERT_TRUE(side->Saw("log Found players", 30.0)) << story();
    EXPECT_TRUE(first.Saw("log I am server.", 1.0)) << story();
    EXPECT_TRUE(second.Saw("log I am client.", 1.0)) << story();
    InOneMatch(first, second, 2, "FriendGame", story());
    if (HasFatalFailure()) return;

    EXPECT_EQ(first.Ask("timeleft 1", "countdown"), -1);
    BothEnd(first, second, "mode 3 result 2", "shown ReturnToHome", story());
    CameHome(first, 0, story());
    CameHome(second, 0, story());
}

}  // namespace
