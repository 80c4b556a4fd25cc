// One QApplication on the offscreen platform with the GUI layer set up; each
// test points the resources at the bitmaps it draws for itself.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/gui/gui_init.h"

namespace {

class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "ui_sim_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        gui::Init();
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

[[maybe_unused]] auto* const g_environment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

}  // namespace
