// Two game processes, each with its own application and user folder, meet
// on the LAN back end over the loopback: one hosts its generated level, the
// other finds the lobby by a search, joins, receives the world and plays. A
// block dug on either side vanishes on the other; when the joining process
// dies the host shows its "Disconnect" banner.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ProgramRun.h"
#include "TestSupport.h"

namespace {

// A child of the peer program, talking over a socket pair.
class PeerProcess {
public:
    PeerProcess(const std::string& role, const std::string& folder, const std::vector<std::string>& environment)
        : errorsPath(folder + "/errors.txt") {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return;
        FILE* errors = std::fopen(errorsPath.c_str(), "w");
        testsupport::SpawnOptions options;
        options.environment = environment;
        options.keep = ends[1];
        options.closeInChild = ends[0];
        options.errorsTo = errors ? fileno(errors) : -1;
        pid = testsupport::Spawn({NET_PEER_PROGRAM_PATH, role, folder, std::to_string(ends[1])}, options);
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

private:
    int socket_ = -1;
    std::string buffer_;
};

// The cell a "solid" report names.
bool SolidCell(const std::string& line, int& x, int& y) { return std::sscanf(line.c_str(), "solid %d %d", &x, &y) == 2; }

TEST(TwoProcessMatchTest, AJoinedProcessPlaysTheHostsWorldAndEachDigReachesTheOther) {
    testsupport::TempDir hostFolder, joinFolder;
    // A discovery port of this run, so that runs at once search apart.
    const std::string port = std::to_string(30000 + (getpid() * 131 + 7919) % 20000);
    const auto environment = [&port](const std::string& name) {
        return std::vector<std::string>{"TOLVANE_ONLINE_BACKEND=lan", "TOLVANE_ONLINE_DISCOVERY_PORT=" + port,
                                        "TOLVANE_ONLINE_BROADCAST=127.255.255.255",
                                        "TOLVANE_ONLINE_PERSONA_NAME=" + name, "ALSOFT_DRIVERS=null"};
    };
    PeerProcess host("host", hostFolder.path(), environment("Hoster"));
    ASSERT_GT(host.pid, 0);
    ASSERT_NE(host.WaitFor("lobby", 60.0), "") << host.Lines() << host.Errors();
    PeerProcess join("join", joinFolder.path(), environment("Joiner"));
    ASSERT_GT(join.pid, 0);
    ASSERT_NE(join.WaitFor("joined", 60.0), "") << join.Lines() << join.Errors();
    ASSERT_NE(host.WaitFor("state 4", 30.0), "") << host.Lines() << host.Errors() << join.Lines() << join.Errors();
    ASSERT_NE(join.WaitFor("state 4", 30.0), "") << join.Lines() << join.Errors();

    // The joined side dig a block of the host's ground.
    int x = 0, y = 0;
    host.Send("solid");
    ASSERT_TRUE(SolidCell(host.WaitFor("solid", 5.0), x, y)) << host.Lines();
    const int block = host.Cell(x, y);
    EXPECT_EQ(join.Cell(x, y), block) << "the joined side received the same world";
    join.Send("dig " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_EQ(join.WaitFor("dug", 5.0), "dug " + std::to_string(x) + " " + std::to_string(y) + " -1");
    EXPECT_TRUE(host.BecomesEmpty(x, y, 5.0)) << "the dig reached the host\n" << host.Errors();

    // And the host digs one that the joined side sees go.
    join.Send("solid");
    ASSERT_TRUE(SolidCell(join.WaitFor("solid", 5.0), x, y)) << join.Lines();
    ASSERT_GE(host.Cell(x, y), 0);
    host.Send("dig " + std::to_string(x) + " " + std::to_string(y));
    EXPECT_NE(host.WaitFor("dug", 5.0), "");
    EXPECT_TRUE(join.BecomesEmpty(x, y, 5.0)) << "the dig reached the joined side\n" << join.Errors();

    // The joined process dies: the host loses it and shows the banner.
    join.Kill();
    const std::string banner = host.WaitFor("banner ", 15.0);
    EXPECT_NE(banner, "") << host.Lines() << host.Errors();
    std::printf("host banner after the joined process died: \"%s\"\n", banner.substr(banner.find(' ') + 1).c_str());
    // The shipped text of "Disconnect".
    EXPECT_EQ(banner, "banner The connection to the other player was lost.");
}

}  // namespace
