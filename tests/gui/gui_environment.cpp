// Every test of this program runs with one QApplication on the offscreen
// platform, the GUI layer set up, and the fixture resources as the root.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/gui/gui_init.h"
#include "platform/gui/resource_store.h"

namespace {

class GuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        gui::Init();
        ResourceStore::Get().SetRoot(QStringLiteral(":/guitest"));
    }
    void TearDown() override {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

[[maybe_unused]] auto* const g_environment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace
