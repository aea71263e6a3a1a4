// A scratch directory tree for the backend's tests, removed afterwards, and
// the drive table set up over it.
#ifndef VESKO_TESTS_POSIX_FIXTURE_H
#define VESKO_TESTS_POSIX_FIXTURE_H

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/files/drives.h"
#include "platform/posix/walk/search.h"

class TreeTest : public ::testing::Test {
protected:
    std::string root;

    void SetUp() override {
        char pattern[] = "/tmp/vesko-posix-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        char real[PATH_MAX];
        ASSERT_NE(realpath(pattern, real), nullptr);
        root = real;
        char here[PATH_MAX];
        ASSERT_NE(getcwd(here, sizeof here), nullptr);
        startDir = here;
    }

    void TearDown() override {
        ASSERT_EQ(chdir(startDir.c_str()), 0);
        std::string command = "chmod -R u+rwx '" + root + "' 2>/dev/null; rm -rf '" + root + "'";
        ASSERT_EQ(system(command.c_str()), 0);
    }

    std::string at(const std::string &relative) const { return root + "/" + relative; }

    void makeDir(const std::string &relative) const { ASSERT_EQ(mkdir(at(relative).c_str(), 0755), 0) << relative; }

    void makeFile(const std::string &relative, const std::string &content = "") const {
        int fd = open(at(relative).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << relative;
        ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
    }

    void makeLink(const std::string &target, const std::string &relative) const {
        ASSERT_EQ(symlink(target.c_str(), at(relative).c_str()), 0) << relative;
    }

    // Maps drives (a VESKO_DRIVES value in which "@" stands for the tree's
    // root) with the working directory given relative to the tree.
    void mapDrives(const std::string &value, const std::string &working = "") {
        std::string text;
        for (char c : value)
            text += c == '@' ? root : std::string(1, c);
        std::string cwd = working.empty() ? root : at(working);
        std::string problem;
        ASSERT_TRUE(drivesSetUp(text.c_str(), cwd.c_str(), problem)) << problem;
    }

private:
    std::string startDir;
};

// A tree with the directory search's cache emptied before and after, so
// that no listing of one test's tree reaches the next.
class SearchTest : public TreeTest {
protected:
    void SetUp() override {
        TreeTest::SetUp();
        searchReset();
    }
    void TearDown() override {
        searchReset();
        TreeTest::TearDown();
    }
};

#endif
