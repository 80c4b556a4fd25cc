/*
 * Points the home, Windows, data, configuration and temporary folder variables into one fresh
 * folder per process. A global test environment creates that root before the first test and
 * removes it after the last. The short root is made on its first use, and a flag tells the
 * teardown whether it exists.
 */
#include "tests/core/test_env.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace coretest {
namespace {

std::filesystem::path MakeRoot() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/tessaly-core-test-XXXXXX";
    // mkdtemp replaces the six X in place, so it needs a writable buffer and tmpl then holds the
    // real name.
    if (!mkdtemp(tmpl.data())) {
        std::abort();
    }
    std::filesystem::path root = tmpl;
    setenv("TESSALY_HOME", (root / "home").c_str(), 1);
    setenv("TESSALY_WINDIR", (root / "windows").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("TMPDIR", (root / "tmp").c_str(), 1);
    std::filesystem::create_directories(root / "tmp");
    return root;
}

std::filesystem::path MakeShortRoot() {
    // Not under TMPDIR: its length is the machine's. The system's own
    // temporary folder has a length known here.
    std::string tmpl = "/tmp/tessaly-XXXXXX";
    if (!mkdtemp(tmpl.data()) || tmpl.size() != kShortRootLength) {
        std::abort();
    }
    return tmpl;
}

bool g_shortRootMade = false;

class Folders : public testing::Environment {
public:
    // Before the first test, not when tests are only listed.
    void SetUp() override { Root(); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(Root(), ec);
        // Calling ShortRoot() without this test would create the folder just to remove it.
        if (g_shortRootMade) {
            std::filesystem::remove_all(ShortRoot(), ec);
        }
    }
};

// The framework takes ownership of the environment and deletes it.
testing::Environment* const g_folders = testing::AddGlobalTestEnvironment(new Folders);

}  // namespace

const std::filesystem::path& Root() {
    static const std::filesystem::path root = MakeRoot();
    return root;
}

const std::filesystem::path& ShortRoot() {
    static const std::filesystem::path root = [] {
        g_shortRootMade = true;
        return MakeShortRoot();
    }();
    return root;
}

}  // namespace coretest
