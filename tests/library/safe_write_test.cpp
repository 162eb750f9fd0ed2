// The safe write, as a crash would test it: a child process writes the
// file and is stopped at each step in turn (ended there, or the step made
// to fail), and the file must then hold the old text or the new one.
#include "library/safe_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "library/record_format.h"
#include "tests/library/data_file_fixture.h"

using namespace kel;
using namespace data_file_test;

namespace {

// The text the data file's reader takes from the bytes.
std::string text_of(const std::string& bytes) {
    const DataFileContents contents = parse_data_file(bytes);
    return bytes.substr(contents.text_begin, contents.text_end - contents.text_begin);
}

const char* name_of(Stop how) {
    switch (how) {
        case Stop::EXIT: return ", ended";
        case Stop::FAIL: return ", failed";
        case Stop::LAST_SYNC: return ", power cut";
        case Stop::LAST_STEP: return ", power cut after one step unsynced";
    }
    return "";
}

// One save of `text` over the file, under the lock, as the data file makes
// it, in a child stopped at `step`.
int save_in_child(const std::string& text, bool in_place, std::size_t write_limit, int step, Stop how,
                  int fail_first = 0) {
    return run_stopped({step, how, in_place, write_limit, fail_first}, [&text] {
        FileTarget target;
        FileIdentity identity;
        if (find_file_target(target, "KEL.DAT") != 0 || lock_target(target, false, LockWait{}) != 0) return false;
        remove_dead_temporaries(target);
        if (read_file_target(target, FileReading{[](std::string_view) {}, {}, false}, identity) != 0) return false;
        return replace_file(target, text, identity) == 0;
    });
}

using SafeWrite = DataFolder;

}  // namespace

// Both ways of writing, each stopped at every step (ended, failed, or the
// power cut), with whole writes and with writes cut to 32 bytes, a longer
// new text and a shorter one.
TEST_F(SafeWrite, AStoppedWriteLeavesTheOldTextOrTheNew) {
    const std::string longer(300, 'n');
    const std::string shorter = "new text\r\n";
    const std::string old_text = std::string(120, 'o') + "\r\n";
    // The old text stands before an old copy, as a write in place cut short
    // at its very end leaves it; or (in place only) behind the lone marks of
    // an older write in place cut short before its point of no return.
    const std::string behind_copy = old_text + std::string(TEXT_MARK) + "old copy";
    const std::string older_form = "\x1a" + std::string(200, 'x') + "\x1a" + old_text;
    for (bool in_place : {false, true})
        for (std::size_t limit : {std::size_t{0}, std::size_t{32}})
            for (const std::string& new_text : {longer, shorter})
                for (Stop how : {Stop::EXIT, Stop::FAIL, Stop::LAST_SYNC, Stop::LAST_STEP})
                    for (const std::string& old_file : {behind_copy, older_form}) {
                        if (!in_place && old_file == older_form) continue;
                        SCOPED_TRACE(std::string(in_place ? "in place" : "rename") + (limit ? ", cut writes" : "") +
                                     (new_text == longer ? ", longer" : ", shorter") + name_of(how) +
                                     (old_file == older_form ? ", the older form" : ""));
                        int finished_at = 0;
                        for (int step = 1; step < 10000 && finished_at == 0; ++step) {
                            SCOPED_TRACE(step);
                            write_file("KEL.DAT", old_file);
                            int result = save_in_child(new_text, in_place, limit, step, how);
                            const std::string after = text_of(read_file("KEL.DAT"));
                            if (result == 0) {
                                EXPECT_EQ(after, new_text);
                                finished_at = step;
                            } else {
                                ASSERT_TRUE(result == 1 || result == ENDED_AT_STEP) << result;
                                // A failure is reported with the old text in
                                // place, except when only the sync of the folder
                                // after the rename failed.
                                if (result == 1 && !(after == new_text && !in_place)) EXPECT_EQ(after, old_text);
                                else EXPECT_TRUE(after == old_text || after == new_text) << after;
                            }
                            // The next write, from whatever this one left, writes
                            // the new text and removes what was left beside it.
                            ASSERT_EQ(save_in_child(new_text, in_place, limit, 0, how), 0);
                            EXPECT_EQ(read_file("KEL.DAT"), new_text);
                            EXPECT_EQ(entries("."), std::set<std::string>{"KEL.DAT"});
                        }
                        EXPECT_GT(finished_at, 1);
                    }
}

// A write in place that fails at one step puts the old text back; the
// power cut at any step of that leaves the old text or the new.
TEST_F(SafeWrite, APowerCutWhileAFailedWriteInPlaceGoesBackLeavesTheOldTextOrTheNew) {
    const std::string old_text = std::string(120, 'o') + "\r\n";
    for (const std::string& new_text : {std::string(300, 'n'), std::string("new text\r\n")})
        for (Stop how : {Stop::LAST_SYNC, Stop::LAST_STEP}) {
            SCOPED_TRACE(std::string(new_text.size() > 100 ? "longer" : "shorter") + name_of(how));
            bool failed_somewhere = false;
            for (int failed = 1; failed < 100; ++failed) {
                write_file("KEL.DAT", old_text);
                if (save_in_child(new_text, true, 0, 0, Stop::FAIL, failed) == 0) break;  // no such step
                for (int cut = failed + 1; cut < 200; ++cut) {
                    SCOPED_TRACE(std::to_string(failed) + " failed, the power cut at " + std::to_string(cut));
                    write_file("KEL.DAT", old_text);
                    const int result = save_in_child(new_text, true, 0, cut, how, failed);
                    const std::string after = text_of(read_file("KEL.DAT"));
                    if (result != ENDED_AT_STEP) {
                        ASSERT_EQ(result, 1);
                        EXPECT_EQ(after, old_text);
                        break;
                    }
                    EXPECT_TRUE(after == old_text || after == new_text) << after;
                    failed_somewhere = true;
                }
            }
            EXPECT_TRUE(failed_somewhere);
        }
}

// A temporary file its writer still holds is not removed, whatever its
// mode; one nobody holds is, whatever its mode; files named otherwise stay.
TEST_F(SafeWrite, OnlyDeadTemporariesAreRemoved) {
    write_file("KEL.DAT", "x");
    for (const char* name :
         {"KEL.DAT.new-dead01", "KEL.DAT.new-dead02", "KEL.DAT.new-live01", "KEL.DAT.new-live02", "KEL.DAT.backup"})
        write_file(name, "t");
    chmod("KEL.DAT.new-dead01", 0);
    chmod("KEL.DAT.new-live01", 0);
    chmod("KEL.DAT.new-dead02", 0644);
    chmod("KEL.DAT.new-live02", 0644);
    int held[2];
    for (int i = 0; i < 2; ++i) {
        held[i] = open(i == 0 ? "KEL.DAT.new-live01" : "KEL.DAT.new-live02", O_RDWR);
        ASSERT_GE(held[i], 0);
    }
    // The writer is another process: locks of this one would not conflict.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        for (int fd : held)
            if (hold_file(fd) != 0) _exit(1);
        if (write(ready[1], "x", 1) != 1) _exit(2);
        pause();
        _exit(0);
    }
    for (int fd : held) close(fd);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    FileTarget target;
    ASSERT_EQ(find_file_target(target, "KEL.DAT"), 0);
    remove_dead_temporaries(target);
    close_file_target(target);
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(entries("."),
              (std::set<std::string>{"KEL.DAT", "KEL.DAT.new-live01", "KEL.DAT.new-live02", "KEL.DAT.backup"}));
    close(ready[0]);
    close(ready[1]);
}
