// Every test of the shell runs with one QApplication on the offscreen
// platform, the GUI layer set up over the program's own resources, and the
// profile root of the program (its hive inside the tests' own folder).
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/core/profile.h"
#include "platform/gui/gui_init.h"

namespace {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        gui::Init();
        profile::SetRoot(profile::kTessalyRoot);
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace
