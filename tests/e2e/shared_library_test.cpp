// The library everyone on the machine shares: the real game built with a
// shared library of the tests' own, installed set-group-id to a group of
// the tests' own, played by two users who are not in that group. The
// shared file and the game live on a file system mounted over /tmp for
// the test alone (a mount namespace of its own), where the game's build
// looks for the shared library.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/screen.h"
#include "tests/e2e/data_file_text.h"
#include "tests/e2e/game_on_pty.h"
#include "tests/support/cp932_text.h"
#include "tests/support/terminal_model.h"

using namespace kel;

namespace {

namespace fs = std::filesystem;

const std::string SHARED_FILE = KEL_TEST_SHARED_DATA_FILE;
const std::string SHARED_FOLDER = fs::path(SHARED_FILE).parent_path().string();
const std::string GAME = "/tmp/bin/kel";

const std::string FIXTURE_LINE = "  1, 7,6482019375,さくら    ,5937284";

// A number no user or group of the machine has, from `from` on.
uid_t free_user(uid_t from) {
    while (getpwuid(from) != nullptr || getgrgid(from) != nullptr) ++from;
    return from;
}

// One game of one player, in a pseudo-terminal.
struct Game : GameOnPty {
    bool start(uid_t player, const std::string& folder, const std::vector<std::string>& extra = {}) {
        const std::string id = std::to_string(player);
        PtyLaunch launch = game_launch(folder, {"--reuid=" + id, "--regid=" + id, "--clear-groups", GAME, "/L10"});
        launch.binary = "/usr/bin/setpriv";
        launch.args.insert(launch.args.end(), extra.begin(), extra.end());
        return GameOnPty::start(launch);
    }

    // Esc at the menu: the exit status.
    int leave() {
        type("\x1b");
        return wait_for_exit(15000);
    }
};

// What a player gets when they open `path` for writing: 0, or the errno.
int player_write_error(uid_t player, const std::string& path) {
    pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(player, player, player) != 0 ||
            setresuid(player, player, player) != 0)
            _exit(255);
        int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        _exit(fd >= 0 ? 0 : errno);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// The lines of /proc/PID/status that name the process's groups.
std::string group_lines(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line, lines;
    while (std::getline(in, line))
        if (line.starts_with("Gid:") || line.starts_with("Groups:")) lines += line + "\n";
    return lines;
}

class SharedLibrary : public ::testing::Test {
protected:
    gid_t group = 0;
    uid_t player_a = 0, player_b = 0;
    std::string folder_a = "/tmp/player-a", folder_b = "/tmp/player-b";
    const std::string fixture = data_file({FIXTURE_LINE});
    bool mounted = false;

    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root to install the game set-group-id and play as two users";
        std::ifstream binary(KEL_SHARED_BINARY, std::ios::binary);
        std::ostringstream game;
        game << binary.rdbuf();
        ASSERT_FALSE(game.str().empty()) << KEL_SHARED_BINARY;
        if (unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
        ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        ASSERT_EQ(mount("kel-shared-test", "/tmp", "tmpfs", 0, "mode=0755"), 0) << std::strerror(errno);
        mounted = true;

        group = free_user(47000);
        player_a = free_user(group + 1);
        player_b = free_user(player_a + 1);
        // The game, root:group 2755; the shared folder root's, the file
        // the group's to write.
        fs::create_directories("/tmp/bin");
        std::ofstream(GAME, std::ios::binary) << game.str();
        ASSERT_EQ(chown(GAME.c_str(), 0, group), 0);
        ASSERT_EQ(chmod(GAME.c_str(), 02755), 0);
        fs::create_directories(SHARED_FOLDER);
        ASSERT_EQ(chown(SHARED_FOLDER.c_str(), 0, group), 0);
        ASSERT_EQ(chmod(SHARED_FOLDER.c_str(), 0755), 0);
        std::ofstream(SHARED_FILE, std::ios::binary) << fixture;
        ASSERT_EQ(chown(SHARED_FILE.c_str(), 0, group), 0);
        ASSERT_EQ(chmod(SHARED_FILE.c_str(), 0664), 0);
        for (auto [folder, player] : {std::pair{folder_a, player_a}, std::pair{folder_b, player_b}}) {
            fs::create_directories(folder);
            ASSERT_EQ(chown(folder.c_str(), player, player), 0);
        }
    }

    void TearDown() override {
        if (mounted) umount2("/tmp", MNT_DETACH);
    }

    std::vector<std::string> shared_folder_entries() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(SHARED_FOLDER)) names.push_back(entry.path().filename());
        return names;
    }
};

// What `kel --version` prints for the player in `folder`.
std::string version_in(uid_t player, const std::string& folder) {
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string id = std::to_string(player);
        if (chdir(folder.c_str()) != 0) _exit(126);
        execl("/usr/bin/setpriv", "setpriv", ("--reuid=" + id).c_str(), ("--regid=" + id).c_str(), "--clear-groups",
              GAME.c_str(), "--version", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    waitpid(child, nullptr, 0);
    return text;
}

const std::string CANNOT_SAVE = "※注意※　ここには保存できません。";

}  // namespace

// The version tells which library a start in the current folder would use.
TEST_F(SharedLibrary, TheVersionSaysWhichLibraryAStartHereUses) {
    const std::string version = "kel " KEL_VERSION "\n";
    EXPECT_EQ(version_in(player_a, folder_a), version + "Library: " + SHARED_FILE + ", shared by everyone on this machine\n");
    std::ofstream(folder_b + "/KEL.DAT") << "";
    EXPECT_EQ(version_in(player_b, folder_b),
              version + "Library: ./KEL.DAT, this folder's own (the shared one: " + SHARED_FILE + ")\n");
    ASSERT_EQ(chmod(SHARED_FILE.c_str(), 0644), 0);
    EXPECT_EQ(version_in(player_a, folder_a),
              version + "Library: ./KEL.DAT; the shared one, " + SHARED_FILE + ", cannot be opened:\n  Permission denied\n");
}

// Two players, each in a folder of their own, both playing before either
// leaves: each record reaches the shared file, merged, and nothing else is
// made in the shared folder or in the players' folders.
TEST_F(SharedLibrary, BothPlayersRecordsEndUpInTheSharedFile) {
    Game a, b;
    ASSERT_TRUE(a.start(player_a, folder_a));
    ASSERT_TRUE(b.start(player_b, folder_b));
    ASSERT_TRUE(a.shows(8, 5, "★メニュー"));
    ASSERT_TRUE(b.shows(8, 5, "★メニュー"));
    EXPECT_FALSE(model_reads(*a.screen, 24, 5, CANNOT_SAVE));
    ASSERT_TRUE(a.set_record("2345678901", "90", "AAA"));
    ASSERT_TRUE(b.set_record("1098765432", "090", "BBB"));
    EXPECT_EQ(a.leave(), 0);
    EXPECT_EQ(b.leave(), 0);
    EXPECT_TRUE(model_reads(*b.screen, 13, 26, "◆ 問題データ数　  ３  保存しました ◆")) << model_dump(*b.screen);
    EXPECT_EQ(read_file(SHARED_FILE),
              data_file({FIXTURE_LINE, "  2, 2,2345678901,AAA       ,90", "  3, 3,1098765432,BBB       ,090"}));
    EXPECT_EQ(shared_folder_entries(), std::vector<std::string>{"KEL.DAT"});
    EXPECT_TRUE(fs::is_empty(folder_a));
    EXPECT_TRUE(fs::is_empty(folder_b));
    // The file keeps its owner, group and mode.
    struct stat info {};
    ASSERT_EQ(stat(SHARED_FILE.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
}

// Once the game is at its menu, its process holds nothing of the group:
// not as real, effective, saved or file-system group, not among its
// groups. Neither directly nor through the game's open descriptor can the
// player write the shared file.
TEST_F(SharedLibrary, ThePlayerHoldsNothingOfTheGroup) {
    Game game;
    ASSERT_TRUE(game.start(player_a, folder_a));
    ASSERT_TRUE(game.shows(8, 5, "★メニュー"));
    const std::string own = std::to_string(player_a);
    const std::string lines = group_lines(game.session.pid);
    EXPECT_NE(lines.find("Gid:\t" + own + "\t" + own + "\t" + own + "\t" + own + "\n"), std::string::npos) << lines;
    EXPECT_EQ(lines.find(std::to_string(group)), std::string::npos) << lines;

    EXPECT_EQ(player_write_error(player_a, SHARED_FILE), EACCES);
    int through_game = 0;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(game.session.pid) + "/fd")) {
        const int error = player_write_error(player_a, entry.path().string());
        if (error == 0) ADD_FAILURE() << "the player writes " << fs::read_symlink(entry.path());
        ++through_game;
    }
    EXPECT_GT(through_game, 0);
    EXPECT_EQ(game.leave(), 0);
    EXPECT_EQ(read_file(SHARED_FILE), fixture);
}

// A KEL.DAT of the player's own in the current folder is the library
// used, and the shared file is left as it was; so is a KEL.DAT that is
// a link to the shared file, or the shared file itself when the game is
// started in its folder: the group's access reaches no name the player
// chooses, so those saves fail.
TEST_F(SharedLibrary, APlayersOwnKelDatIsUsedAndNoNameGetsTheGroupsAccess) {
    const std::string own = data_file({"  1, 3,1098765432,MINE      ,090"});
    struct Case {
        const char* name;
        std::string folder;
        bool own_file;
        bool link_to_shared;
        mode_t shared_mode;
        bool saves;
    };
    const Case cases[] = {
        {"the player's own KEL.DAT", folder_a, true, false, 0664, true},
        {"a link to the shared file", folder_a, true, true, 0664, false},
        {"started in the shared folder", SHARED_FOLDER, false, false, 0664, false},
        {"a shared file the group may not write: the folder's KEL.DAT", folder_a, false, false, 0644, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(chmod(SHARED_FILE.c_str(), c.shared_mode), 0);
        const std::string file = c.folder + "/KEL.DAT";
        if (c.folder == folder_a) {
            fs::remove(file);
            if (!c.own_file) {
            } else if (c.link_to_shared) {
                fs::create_symlink(SHARED_FILE, file);
                ASSERT_EQ(lchown(file.c_str(), player_a, player_a), 0);
            } else {
                std::ofstream(file, std::ios::binary) << own;
                ASSERT_EQ(chown(file.c_str(), player_a, player_a), 0);
            }
        }
        struct stat before {};
        ASSERT_EQ(stat(SHARED_FILE.c_str(), &before), 0);
        Game game;
        ASSERT_TRUE(game.start(player_a, c.folder));
        ASSERT_TRUE(game.shows(8, 5, "★メニュー"));
        ASSERT_TRUE(game.set_record("2345678901", "90", "AAA"));
        const int status = game.leave();
        if (c.saves) {
            EXPECT_EQ(status, 0);
            const std::string mine = "  1, 3,1098765432,MINE      ,090";
            const std::string record = (c.own_file ? "  2" : "  1") + std::string(", 2,2345678901,AAA       ,90");
            EXPECT_EQ(read_file(file), c.own_file ? data_file({mine, record}) : data_file({record}));
        } else {
            EXPECT_EQ(status, 1);
        }
        struct stat after {};
        ASSERT_EQ(stat(SHARED_FILE.c_str(), &after), 0);
        EXPECT_EQ(read_file(SHARED_FILE), fixture);
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        EXPECT_EQ(shared_folder_entries(), std::vector<std::string>{"KEL.DAT"});
    }
}
