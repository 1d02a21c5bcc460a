// The register started as the main window starts it, against the simulator and the seed database's
// manager, and the actions of the menu "Регистратор".
#include <QAction>
#include <QMenu>

#include "U_LoggedUser.h"
#include "f_FRSettings.h"
#include "f_FRZOtchet.h"
#include "kv_frForms.h"
#include "tests/KVLib/uFiscalRegister/RegisterFixture.h"
#include "tests/KVLib/uForms/ModalHelper.h"
#include "tests/support/TestDatabase.h"
#include "u_FiscalRegisterStart.h"

namespace {

using KassRegister::FiscalRegister;
using KassRegister::FRMariya;
using TolvMain::VuxSecur;

// The fixture ties a register object to a simulator through the settings file: ini() gives the
// simulator's path as the port, so a test must create its OwnSettingsFile before it starts the
// register. ScriptedForms records the register windows that are asked for, and ScriptedDialogs the
// message boxes. The dialogs and the login hook are set through static calls and outlive a test,
// so TearDown takes them back.
class FiscalStartTest : public tolvtest::DbSuite {
protected:
    void SetUp() override {
        VuxSecur::setLoginHook([] {
            return VuxSecur::Login{QStringLiteral("manager"), QStringLiteral("MASTERROLE")};
        });
        FiscalRegister::setDialogs(&forms);
        // The menu starts hidden, so a visible menu after a start can only be the work of
        // startFiscalRegister.
        menu.menuAction()->setVisible(false);
    }
    void TearDown() override {
        // The static setter was given the address of a member of this fixture, so it must be
        // cleared before the members are destroyed.
        FiscalRegister::setDialogs(nullptr);
        VuxSecur::setLoginHook({});
        VuxSecur::reset();
    }
    QByteArray ini() const {
        return "[FISCAL_MARIYA]\r\nFRComPort=" + sim.path().toUtf8() + "\r\nFRTimeOut=100\r\n";
    }

    frsim::RegisterSimulator sim;
    frtest::ScriptedForms forms;
    ui::ScriptedDialogs boxes;
    // Declared after boxes because it keeps its address: members are destroyed in reverse order,
    // so the scope ends while boxes still exists.
    ui::ScopedDialogs scope{&boxes};
    QMenu menu;
    // Declared last, so the register is destroyed first, while the simulator at the other end of
    // its port is still there.
    FRMariya fr;
};

TEST_F(FiscalStartTest, TheStartRegistersTheWorkingUsersCashierAndShowsTheMenu) {
    tolvtest::OwnSettingsFile settings(ini());
    EXPECT_TRUE(TolvMain::startFiscalRegister(
        fr, &menu, QStringLiteral("Программа работает с фискальным регистратором.")));
    // The whole exchange in its exact order. The three trailing spaces of the UPAS command are
    // part of what must be sent, so trimming it would fail here.
    EXPECT_EQ(sim.log(), (QStringList{"U", "U", "U", "SYNC", "UPAS40729583161   ", "CNAL", "CONf"}));
    EXPECT_TRUE(menu.menuAction()->isVisible());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].type, ui::MsgType::Information);
    // ini() writes no FRSSP key, so a value found here was stored by the start itself.
    EXPECT_FALSE(utl::SettingsFile::readString(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRSSP"), {})
                     .isEmpty());
}

TEST_F(FiscalStartTest, ARefusedRegistrationChangesNothing) {
    tolvtest::OwnSettingsFile settings(ini());
    // The simulator answers UPAS with SOFTPARAM, so the start gets as far as the registration and
    // fails there.
    sim.script(QStringLiteral("UPAS"), frsim::Script{.packets = {"SOFTPARAM"}});
    EXPECT_FALSE(TolvMain::startFiscalRegister(fr, &menu, QStringLiteral("started")));
    EXPECT_FALSE(menu.menuAction()->isVisible());
    // The failure may put up boxes of its own; only the text that announces success is ruled out.
    for (const auto& box : boxes.shown) EXPECT_NE(box.text, QStringLiteral("started"));
    EXPECT_TRUE(utl::SettingsFile::readString(QStringLiteral("FISCAL_MARIYA"), QStringLiteral("FRSSP"), {})
                    .isEmpty());
}

TEST_F(FiscalStartTest, TheActionsCallTheRegister) {
    tolvtest::OwnSettingsFile settings(ini());
    TolvMain::FiscalActions a;
    std::vector<std::unique_ptr<QAction>> owned;
    // The table of actions holds raw pointers, so owned keeps the objects alive. Growth of the
    // vector moves the unique_ptrs and not the actions, and the pointers handed out stay valid.
    auto make = [&owned] {
        owned.push_back(std::make_unique<QAction>());
        return owned.back().get();
    };
    a.mFR = &menu;
    // The loop takes the address of each of the nine pointers, so that every one is set before
    // bindFiscalActions uses them.
    for (QAction** slot :
         {&a.a_SlyzhIz, &a.a_SlyzhVnes, &a.a_printNullCheck, &a.a_printXOtchet, &a.a_printZOtchet,
          &a.a_printZOtchetZaPeriod, &a.a_registerSettings, &a.a_registerPoSettings, &a.a_printVozvrCheck})
        *slot = make();
    int starts = 0;
    // The last argument is the start the actions call when the register is not connected. Counting
    // its calls shows that the settings action ran it.
    TolvMain::bindFiscalActions(a, fr, false, ui::runGuarded, [&] {
        ++starts;
        return TolvMain::startFiscalRegister(fr, &menu, QStringLiteral("started"));
    });
    // Binding with false hides both settings actions. They are still triggered below, since hiding
    // does not unbind them.
    EXPECT_FALSE(a.a_registerSettings->isVisible());
    EXPECT_FALSE(a.a_registerPoSettings->isVisible());

    // Settings of a register not connected: started first, then its settings dialog.
    a.a_registerSettings->trigger();
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(fr.isConnected());
    EXPECT_EQ(forms.calls, QStringList{"settings"});
    sim.clearLog();
    a.a_printNullCheck->trigger();
    a.a_printXOtchet->trigger();
    a.a_SlyzhIz->trigger();
    a.a_SlyzhVnes->trigger();
    a.a_printVozvrCheck->trigger();
    a.a_printZOtchetZaPeriod->trigger();
    // Of the six actions, a_printNullCheck and a_printXOtchet reach the register; the other four
    // open forms and log nothing.
    EXPECT_EQ(sim.log(), (QStringList{"NULL", "ZREP"}));
    // The number behind "sluzh" tells the actions apart: 1 comes from a_SlyzhIz, 0 from
    // a_SlyzhVnes and 2 from a_printVozvrCheck.
    EXPECT_EQ(forms.calls, (QStringList{"settings", "sluzh 1", "sluzh 0", "sluzh 2", "zperiod"}));
    // The start run by the settings action left its own box here, which would spoil the count of
    // one below.
    boxes.shown.clear();
    a.a_registerPoSettings->trigger();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(boxes.shown[0].text.endsWith(QStringLiteral("TFRNalogs")));

    // A register that cannot be started: the no-signal error.
    fr.close();
    // The register was closed first, because a connected one would open its settings without a
    // start. With SYNC unanswered the new start fails.
    sim.script(QStringLiteral("SYNC"), frsim::Script{.silent = true});
    boxes.shown.clear();
    a.a_registerSettings->trigger();
    ASSERT_FALSE(boxes.shown.empty());
    // The expected beginning is 33 characters long. The last box is the one checked, since the
    // start may show others before it.
    EXPECT_EQ(boxes.shown.back().text.left(33), QStringLiteral("Нет сигнала от Фиск. регистратора"));
}

// With the program's own forms installed, the menu and a direct call open the same windows.
TEST_F(FiscalStartTest, TheMenuAndADirectCallOpenTheSameDialogs) {
    tolvtest::OwnSettingsFile settings(ini());
    // Replaces the scripted forms set in SetUp, so real windows open and must be closed by the
    // handlers below.
    KassRegister::installFiscalRegisterForms();
    TolvMain::FiscalActions a;
    std::vector<std::unique_ptr<QAction>> owned;
    a.mFR = &menu;
    for (QAction** slot :
         {&a.a_SlyzhIz, &a.a_SlyzhVnes, &a.a_printNullCheck, &a.a_printXOtchet, &a.a_printZOtchet,
          &a.a_printZOtchetZaPeriod, &a.a_registerSettings, &a.a_registerPoSettings, &a.a_printVozvrCheck}) {
        owned.push_back(std::make_unique<QAction>());
        *slot = owned.back().get();
    }
    TolvMain::bindFiscalActions(a, fr, false, ui::runGuarded, [&] {
        return TolvMain::startFiscalRegister(fr, &menu, QStringLiteral("started"));
    });
    struct Case {
        const char* name;
        std::function<void()> open;
        bool settings;
    };
    // The register is not connected at the first case, so "menu settings" also runs the start, and
    // the later cases meet it connected.
    const Case cases[] = {
        {.name = "menu settings", .open = [&] { a.a_registerSettings->trigger(); }, .settings = true},
        {.name = "direct settings", .open = [&] { fr.showSettings(); }, .settings = true},
        {.name = "menu report", .open = [&] { a.a_printZOtchetZaPeriod->trigger(); }, .settings = false},
        {.name = "direct report", .open = [&] { fr.showZReportPeriod(); }, .settings = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled only inside the handler: if the window never opens, it stays empty and the
        // comparison fails.
        QString shown;
        if (c.settings)
            tolvtest::onModal<KassRegister::TFRSettingsForm>([&](KassRegister::TFRSettingsForm& d) {
                shown = d.metaObject()->className();
                d.btn_Close->click();
            });
        else
            tolvtest::onModal<KassRegister::TFRZOtchet>([&](KassRegister::TFRZOtchet& d) {
                shown = d.metaObject()->className();
                d.btn_Cancel->click();
            });
        // The call returns only when the modal window closes, so the handler that closes it has to
        // be registered beforehand.
        c.open();
        EXPECT_EQ(shown, c.settings ? QStringLiteral("KassRegister::TFRSettingsForm")
                                    : QStringLiteral("KassRegister::TFRZOtchet"));
    }
    FiscalRegister::setDialogs(&forms);
}

}  // namespace
