// Every number a window stores, tried by keys over the demo database. The walk opens every window of the main
// window's actions (the contract's on an open contract and on one put on sale) and every window their buttons
// open, a few levels deep, declining every question, and walks the numbers of each (tests/support/
// NumberFieldWalk.h): its editable number fields and its grids' editable number cells, found by themselves,
// each tried with -5, 1e999, 99999999999, a decimal more than it keeps, and letters. A window, field, grid
// or column added later is walked without being listed here.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "PenaltyContracts.h"
#include "SettingsUnit.h"
#include "f_Main.h"
#include "kv_FbQueryGod.h"
#include "platform/core/Exception.h"
#include "platform/data/Dataset.h"
#include "platform/fb/Query.h"
#include "platform/os/Shell.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DigitsCombo.h"
#include "platform/ui/Form.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/Words.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/NumberFieldWalk.h"
#include "u_ActWindows.h"
#include "u_CashWindows.h"
#include "u_ContractDialogs.h"
#include "u_DbfWindows.h"
#include "u_DeskWindows.h"
#include "u_ExchangeWindows.h"
#include "u_ReportWindows.h"
#include "u_VersionConfig.h"
#include "u_ZvitWindows.h"

namespace {

// Boxes answered as a careful user answers them while trying buttons out: no to a question, cancel where
// offered.
struct DecliningDialogs : ui::ScriptedDialogs {
    ui::ModalResult message(const QString& text, ui::MsgType type, ui::Buttons buttons,
                            const QString& caption) override {
        ScriptedDialogs::message(text, type, buttons, caption);
        if (buttons.testFlag(ui::Button::No)) return ui::ModalResult::No;
        if (buttons.testFlag(ui::Button::Cancel)) return ui::ModalResult::Cancel;
        return ui::ModalResult::Ok;
    }
};

// The rows of a statement as text, read on the program's connection.
QStringList rowsOf(const QString& sql) {
    ufb::AutoQuery q(sql, nullptr);
    q->open();
    QStringList rows;
    for (; !q->eof(); q->next()) {
        QStringList values;
        for (int i = 0; i < q->fieldCount(); ++i) values << q->field(i)->asString();
        rows << values.join(u'|');
    }
    return rows;
}

// The columns of the table that hold no empty value, as the catalogue says: NOT NULL by the column or its
// domain.
QSet<QString> notNullColumns(const QString& table) {
    const QStringList rows = rowsOf(
        QStringLiteral("select trim(RF.RDB$FIELD_NAME) from RDB$RELATION_FIELDS RF join RDB$FIELDS F on "
                       "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE where RF.RDB$RELATION_NAME = '%1' and "
                       "(RF.RDB$NULL_FLAG = 1 or F.RDB$NULL_FLAG = 1)")
            .arg(table));
    return QSet<QString>(rows.begin(), rows.end());
}

// The walk of the windows' numbers, its findings written down as it goes.
class NumberWalk : public tolvtest::NumberFieldWalk {
public:
    using NumberFieldWalk::NumberFieldWalk;
    // How deep windows opened from windows are followed.
    static constexpr int kDepth = 3;

    QStringList walked;
    // Each window's grids emptied cell by cell (NumberFieldWalk::empties) in place of its numbers tried.
    bool emptying = false;

    // Runs the action, walking and closing every window that shows meanwhile (a timer of its own for each
    // call: a window's opener runs inside the timer's handler of the window that holds it).
    void during(const std::function<void()>& act) {
        QSet<QWidget*> handled;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // A button's menu holds no number: it closes untouched.
            if (QWidget* menu = QApplication::activePopupWidget()) {
                menu->close();
                return;
            }
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible()) return;
            // A window that stays open after its close is hidden: its modal loop ends so.
            if (handled.contains(w)) {
                w->hide();
                return;
            }
            handled.insert(w);
            poll.stop();
            window(*w);
            close(*w);
            poll.start();
        });
        poll.start();
        act();
    }

    static void close(QWidget& w) {
        QPointer<QWidget> window(&w);
        QTest::keyClick(&w, Qt::Key_Escape);
        if (window && window->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(window.data())) dialog->reject();
        }
        if (window && window->isVisible()) window->close();
        if (window && window->isVisible()) window->hide();
    }

    // Walks the window's fields and grids, then the windows its buttons open.
    void window(QWidget& w) {
        // The generic directory form is one class for every directory: each is known by its title too.
        const QString name =
            (w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : w.objectName()) +
            u'/' + w.windowTitle();
        if (seen_.contains(name)) return;
        seen_.insert(name);
        // The register's fields show once the register is in use.
        auto* settings = dynamic_cast<TolvMain::TSettingsForm*>(&w);
        const bool registerOff = settings && !settings->cb_enableFR->isChecked();
        if (registerOff) settings->cb_enableFR->click();
        if (emptying) {
            walked << QStringLiteral("%1: %2 cells emptied").arg(name).arg(empties(w, name));
        } else {
            const Counted counted = numbers(w, name);
            walked
                << QStringLiteral("%1: %2 fields, %3 cells").arg(name).arg(counted.fields).arg(counted.cells);
        }
        // Its buttons start no register.
        if (registerOff) settings->cb_enableFR->click();
        if (depth_ >= kDepth) return;
        ++depth_;
        const auto back = qScopeGuard([this] { --depth_; });
        // Every button but the one that saves the window: those that open a window open it now.
        QList<QPointer<QAbstractButton>> buttons;
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
            auto* push = qobject_cast<QPushButton*>(b);
            if ((push && !push->isDefault()) || qobject_cast<QToolButton*>(b)) buttons << b;
        }
        for (const QPointer<QAbstractButton>& b : buttons) {
            if (!w.isVisible()) return;
            if (b && b->isEnabled() && b->isVisibleTo(&w)) during([&b] { b->click(); });
        }
        if (settings) {
            // Each source of a contract's terms opens its own window.
            for (QRadioButton* source :
                 {settings->rb_NotUsingPercCalc, settings->rb_DaysPercCalc, settings->rb_SumPercCalc}) {
                source->click();
                during([settings] { settings->btn_TariffScale->click(); });
            }
        }
    }

private:
    QSet<QString> seen_;
    int depth_ = 0;
};

class NumberWalkTest : public tolvtest::MainWindowFixture {
protected:
    void SetUp() override {
        folder.withDemoDatabase();
        // The reports' viewer ends at once and well: the desktop's opener, failing a moment later on a
        // machine without one, would tell it in whichever window the walk has open by then.
        folder.writeIni("[DB]\nPATH=tolvanix.fdb\n[Reports]\nVIEWER=/bin/true\n");
        // A row in each tariff scale and a service every event adds by itself, so that their grids have a
        // row to try.
        QStringList rows = {
            QStringLiteral("insert into AUTO_PERC_SUM (SUM_FROM, PERC, MIN_ACCRUAL_DAYS, PENALTY_PERC, "
                           "STORAGE_TYPE, STORAGE_VAL, MIN_STORAGE_DAYS) values (0, 0.5, 7, 1, 1, 0, 0)"),
            QStringLiteral(
                "insert into AUTO_PERC_DAYS (DAYS, CREDIT_PERC, PERC, MIN_ACCRUAL_DAYS, PENALTY_PERC, "
                "STORAGE_TYPE, STORAGE_VAL, MIN_STORAGE_DAYS) values (30, 80, 0.5, 7, 1, 1, 0, 0)")};
        // An act of a gold item, so that the act's window has a row of counts, weights and prices to try.
        rows
            << QStringLiteral(
                   "insert into ACT (ID, NUM, ACT_DATE, ID_SUBJTYPE, ID_WARE_FROM, IS_BLOCKED, IS_ARHIVE, "
                   "ID_FILIAL) select gen_id(GEN_ACT_ID, 1), 'А-1', current_date, T.ID, (select "
                   "min(PLACE_ID) "
                   "from PLACES), 0, 0, (select min(ID) from DIR_FILIAL where coalesce(IS_IMPORT, 0) = 0) "
                   "from DEPOSIT_TYPES T where T.CODE = 'GOLD'")
            << QStringLiteral(
                   "insert into ACT_SUBJ (ID, ID_ACT, ID_CONTRACT, ID_SUBJ_CONTR, TO_SALE_SUM, TO_SALE_DATE, "
                   "DEB_SUM, PROC_SUM, STOR_SUM, PEN_SUM) select first 1 gen_id(GEN_ACT_SUBJ_ID, 1), (select "
                   "max(ID) from ACT), S.ID_CONTRACT, S.ID, 100000, current_date, 50000, 0, 0, 0 from "
                   "SUBJECTS "
                   "S join SUBJECTS_GOLD G on G.ID = S.ID")
            << QStringLiteral(
                   "insert into ACT_SUBJ_GOLD (ID, PROBE_NAME, PRICE_PER_GRAM, QUANTITY, WEIGHT, WEIGHT_GEM) "
                   "select max(ID), '585', 20000, 1, 5, 0 from ACT_SUBJ");
        for (int event = 0; event <= 4; ++event)
            rows << QStringLiteral(
                        "insert into DIR_ADD_SERVICES (NAME, ID_EVENT, FORMULA, IS_ACTIVE, ARTICLE_NUM) "
                        "values ('Сбор %1', %1, '15', 1, 93)")
                        .arg(event);
        tolvtest::runAsAdministrator(folder.filePath(QStringLiteral("tolvanix.fdb")), rows);
        TolvMain::installDeskWindows();
        TolvMain::installCashWindows();
        TolvMain::installActWindows();
        TolvMain::installReportWindows();
        TolvMain::installZvitWindows();
        TolvMain::installDbfWindows();
        TolvMain::installExchangeWindows();
        makeWindow();
        ASSERT_TRUE(main->loginDialog.checkUser(QStringLiteral("MANAGER"), QStringLiteral("any")));
        main->applyRights();
        main->createGlobalLists();
        // The documents each window offers, as the program's start makes them.
        main->createDocumentEvents(false);
    }
    void TearDown() override {
        TolvMain::contractDialogs() = {};
        MainWindowFixture::TearDown();
    }

    // Every window that shows while the action runs is walked and closed; so is one it leaves open.
    // Every window of the main window's actions walked, on an open contract and on one put on sale, but
    // those that open no window of their own: they end or lock the session, read the data again, delete,
    // archive or force a contract's state, or make a backup.
    void walkEveryAction(NumberWalk& walk, ui::ScriptedDialogs& declining) {
        const QSet<QString> notWindows = {
            QStringLiteral("ExitAct"),
            QStringLiteral("ReloginAct"),
            QStringLiteral("Relogin2Act"),
            QStringLiteral("LockAppAct"),
            QStringLiteral("ReconnectAct"),
            QStringLiteral("a_RunBackup"),
            QStringLiteral("a_CheckBackup"),
            QStringLiteral("helpAct"),
            QStringLiteral("DeleteContractAct"),
            QStringLiteral("DeleteOpAct"),
            QStringLiteral("ZayavlDelAct"),
            QStringLiteral("SendToArchive"),
            QStringLiteral("GetFormArchive"),
            QStringLiteral("a_ReopenContractManual"),
            QStringLiteral("a_CloseContractManual"),
            // The language switches: the walk's language is its test's.
            QStringLiteral("NLang_rus"),
            QStringLiteral("NLang_ukr"),
        };
        data::Dataset& contracts = *main->ContractsDS->dataSet();
        for (const int state : {TolvLogic::csOPENED, TolvLogic::csONSALE}) {
            SCOPED_TRACE(state);
            TolvMain::globalVersionConfig()->getContracts()->clearFilter();
            main->reloadAtContract(-1);
            ASSERT_TRUE(contracts.locate(QStringLiteral("CONTRACT_STATE"), state));
            for (QAction* a : main->actions()) {
                if (a->objectName().isEmpty() || notWindows.contains(a->objectName())) continue;
                SCOPED_TRACE(a->objectName().toStdString());
                walkAction(a, walk);
                declining.shown.clear();
            }
        }
    }

    void walkAction(QAction* action, NumberWalk& walk) {
        const QSet<QWidget*> before = openWindows();
        action->setEnabled(true);
        walk.during([action] { action->trigger(); });
        for (QWidget* w : openWindows() - before) {
            walk.window(*w);
            NumberWalk::close(*w);
        }
    }
    QSet<QWidget*> openWindows() const {
        QSet<QWidget*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != main.get()) open.insert(w);
        return open;
    }
};

TEST_F(NumberWalkTest, EveryNumberAWindowStoresKeepsWhatItsColumnMeans) {
    // The documents the windows print are opened by nobody.
    const os::OpenHandler previous = os::setOpenHandler([](const QString&) { return true; });
    const auto restore = qScopeGuard([&previous] { os::setOpenHandler(previous); });
    DecliningDialogs declining;
    const ui::ScopedDialogs answered(&declining);
    NumberWalk walk(declining);
    // An open contract, then one on sale: the contract's windows each need theirs.
    walkEveryAction(walk, declining);
    std::printf("%s\n", qPrintable(walk.walked.join(u'\n')));
    EXPECT_TRUE(walk.failures.isEmpty()) << walk.failures.join(u'\n').toStdString();
    // Among those walked: the contract's window and its storage terms, the payment with its services, the
    // settings with both tariff scales, the gold prices.
    const struct {
        const char16_t* window;
        bool cells;
    } expected[] = {
        {u"PenaltyOrderEditForm/Новый договор", true},
        {u"FKVDynPropsEdit/Параметры хранения", false},
        {u"AddPenaltyOpForm/Новая операция", true},
        {u"SettingsForm/Настройки", false},
        {u"BookForm/Тарифная сетка параметров в зависимости от длительности договора", true},
        {u"BookForm/Тарифная сетка параметров в зависимости от суммы договора", true},
        {u"BookForm/Справочник цен на драг. металлы", true},
    };
    for (const auto& e : expected) {
        const QString window = QString::fromUtf16(e.window);
        const QStringList lines = walk.walked.filter(window + u':');
        ASSERT_EQ(lines.size(), 1) << window.toStdString();
        if (e.cells) EXPECT_FALSE(lines[0].endsWith(QStringLiteral(" 0 cells"))) << lines[0].toStdString();
    }
    // And the numbers of the act's items, the report's year and the register's time-out.
    for (const char16_t* field :
         {u"FActForm/Акт № А-1 - ", u".grid_subjActEh «Акт Кол-во»", u".grid_subjActEh «Акт Цена за 1 г»",
          u".grid_subjActEh «Акт Общий вес»", u".grid_subjActEh «Акт вес б/ц»",
          u"FZvitRepProperties/Свойства финансового отчета.me_Year «Год»",
          u"SettingsForm/Настройки.se_FRTimeOut «Таймаут между операциями»"}) {
        const QString part = QString::fromUtf16(field);
        EXPECT_FALSE(walk.tried.filter(part).isEmpty()) << part.toStdString();
    }
}

// Every cell a window's grid saves, emptied as a user empties it, in each interface language: a cell whose
// column holds no empty value (NOT NULL, read from the catalogue by the table the grid's list saves into) is
// told so in the window's words naming its column, and keeps what it held; no cell is told in the server's
// words. Nothing of it is stored: the tables the walked lists save into read as before.
TEST_F(NumberWalkTest, EveryCellAWindowSavesEmptiedIsToldInWordsInEachLanguage) {
    const os::OpenHandler previous = os::setOpenHandler([](const QString&) { return true; });
    const auto restore = qScopeGuard([&previous] { os::setOpenHandler(previous); });
    const auto russianAgain = qScopeGuard([this] { main->NLang_rus->trigger(); });
    std::map<QString, QStringList> before;
    for (const QString& table : rowsOf(QStringLiteral("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                                                      "where RDB$SYSTEM_FLAG = 0 and RDB$VIEW_BLR is "
                                                      "null"))) {
        // The tables the manager reads: those of the program's own rules are none of his.
        try {
            before[table] = rowsOf(QStringLiteral("select * from %1 order by 1").arg(table));
        } catch (const core::Exception&) {
        }
    }
    std::map<QString, QSet<QString>> notNull;
    const auto holdsNoEmpty = [&notNull](ui::DbGrid& g, const data::Field& f) {
        const auto* q = dynamic_cast<const fb::Query*>(g.dataSet());
        if (!q) return false;
        static const QRegularExpression saves(QStringLiteral(R"re(^\s*(?:insert\s+into|update)\s+(\w+))re"),
                                              QRegularExpression::CaseInsensitiveOption);
        for (const auto kind : {fb::Query::UpdateKind::Insert, fb::Query::UpdateKind::Modify}) {
            const QRegularExpressionMatch m = saves.match(q->updateSql(kind));
            if (!m.hasMatch()) continue;
            const QString table = m.captured(1).toUpper();
            if (!notNull.count(table)) notNull[table] = notNullColumns(table);
            if (notNull[table].contains(f.fieldName().toUpper())) return true;
        }
        return false;
    };
    const struct {
        QAction* language;
        // Cells every such walk empties: the branches' counters and number, a directory's text.
        std::vector<const char16_t*> cells;
    } languages[] = {
        {main->NLang_rus,
         {u"FDirFilial/Справочник филиалов.DBGridEh1 «Автоматические поля номер пр. ордера»",
          u"FDirFilial/Справочник филиалов.DBGridEh1 «№»", u".DBGrid1 «Место»"}},
        {main->NLang_ukr,
         {u"FDirFilial/Довідник філій.DBGridEh1 «Автоматичні поля номер пр. оредру»",
          u"FDirFilial/Довідник філій.DBGridEh1 «№»", u".DBGrid1 «Место»"}},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language->objectName().toStdString());
        l.language->trigger();
        DecliningDialogs declining;
        const ui::ScopedDialogs answered(&declining);
        NumberWalk walk(declining);
        walk.emptying = true;
        walk.holdsNoEmpty = holdsNoEmpty;
        walkEveryAction(walk, declining);
        std::printf("%s\n", qPrintable(walk.walked.join(u'\n')));
        EXPECT_TRUE(walk.failures.isEmpty()) << walk.failures.join(u'\n').toStdString();
        for (const char16_t* cell : l.cells) {
            const QString part = QString::fromUtf16(cell) + QStringLiteral(" emptied");
            EXPECT_FALSE(walk.tried.filter(part).isEmpty()) << part.toStdString();
        }
    }
    ASSERT_TRUE(notNull.count(QStringLiteral("DIR_FILIAL")));
    for (const auto& [table, columns] : notNull)
        EXPECT_EQ(rowsOf(QStringLiteral("select * from %1 order by 1").arg(table)), before[table])
            << table.toStdString();
}

}  // namespace
