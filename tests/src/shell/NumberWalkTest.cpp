// Every number a window stores, tried by keys over the demo database. The walk opens every window of the main
// window's actions (the contract's on an open contract and on one put on sale) and the windows their "..."
// buttons and the settings' tariff buttons open, and finds in each its editable number fields and its grids'
// editable number cells itself; each takes -5, 1e999, a number with a decimal more than it keeps, and
// letters. What it then holds or tells is read: a negative number stands only where its column says a value
// below zero means something, and every text it cannot hold is told naming the field or column as it reads
// and quoting what was typed, never stored as another number. A window, field, grid or column added later is
// walked without being listed here.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <functional>

#include "PenaltyContracts.h"
#include "SettingsUnit.h"
#include "f_Main.h"
#include "platform/core/Exception.h"
#include "platform/data/Dataset.h"
#include "platform/os/Shell.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DigitsCombo.h"
#include "platform/ui/Form.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/Words.h"
#include "tests/src/shell/ShellFixture.h"
#include "tests/support/GridKeys.h"
#include "u_ActWindows.h"
#include "u_CashWindows.h"
#include "u_ContractDialogs.h"
#include "u_DbfWindows.h"
#include "u_DeskWindows.h"
#include "u_ExchangeWindows.h"
#include "u_ReportWindows.h"
#include "u_ZvitWindows.h"

namespace {

// The texts every number is tried with: a negative one, one past any column in an exponent, one with a
// decimal more than the field keeps (a whole number's "1.5"), letters.
QStringList triedTexts(int decimals) {
    return {QStringLiteral("-5"), QStringLiteral("1e999"),
            decimals <= 0 ? QStringLiteral("1.5") : QStringLiteral("1.") + QString(decimals + 1, u'3'),
            QStringLiteral("abc")};
}

QString quoted(const QString& text) {
    return u'«' + text + u'»';
}

// The walk of the windows' numbers, its findings written down as it goes.
class NumberWalk {
public:
    explicit NumberWalk(ui::ScriptedDialogs& boxes) : boxes_(boxes) {}

    QStringList failures;
    QStringList walked;

    // Walks the window's fields and grids, then the windows its openers open.
    void window(QWidget& w) {
        // The generic directory form is one class for every directory: each is known by its title too.
        const QString name =
            (w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : w.objectName()) +
            u'/' + w.windowTitle();
        if (seen_.contains(name)) return;
        seen_.insert(name);
        int fields = 0;
        int cells = 0;
        for (ui::NumberEdit* e : w.findChildren<ui::NumberEdit*>()) {
            if (e->isReadOnly() || !e->isEnabled() || e->isHidden()) continue;
            field(w, name, *e);
            ++fields;
        }
        for (ui::DigitsCombo* c : w.findChildren<ui::DigitsCombo*>()) {
            if (c->pickOnly() || !c->isEnabled() || c->isHidden()) continue;
            digits(w, name, *c);
            ++fields;
        }
        for (ui::DbGrid* g : w.findChildren<ui::DbGrid*>()) cells += grid(name, *g);
        walked << QStringLiteral("%1: %2 fields, %3 cells").arg(name).arg(fields).arg(cells);
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
            // A "..." button opens the window of a field's terms.
            if (b->text() == QLatin1String("...") && b->isEnabled() && !b->isHidden()) b->click();
        }
        if (auto* settings = dynamic_cast<TolvMain::TSettingsForm*>(&w)) {
            // Each source of a contract's terms opens its own window.
            for (QRadioButton* source :
                 {settings->rb_NotUsingPercCalc, settings->rb_DaysPercCalc, settings->rb_SumPercCalc}) {
                source->click();
                settings->btn_TariffScale->click();
            }
        }
    }

private:
    void fail(const QString& where, const QString& what) { failures << where + QStringLiteral(": ") + what; }

    void field(QWidget& w, const QString& window, ui::NumberEdit& e) {
        const QString caption = ui::captionOf(&e);
        const QString where = window + u'.' + e.objectName() + QStringLiteral(" «") + caption + u'»';
        if (caption.isEmpty()) fail(where, QStringLiteral("no caption names it in its words"));
        QLineEdit* line = e.findChild<QLineEdit*>();
        const double before = e.value();
        for (const QString& text : triedTexts(e.decimals())) {
            QStringList told;
            const QMetaObject::Connection heard =
                QObject::connect(&e, &ui::NumberEdit::refused, [&told](const QString& m) { told << m; });
            e.setFocus();
            line->selectAll();
            QTest::keyClicks(line, text);
            QObject::disconnect(heard);
            const data::NumberRule rule = e.rule();
            if (text.startsWith(u'-')) {
                if (e.value() < 0 && !(rule.said() && rule.negativeAllowed()))
                    fail(where,
                         QStringLiteral("took -5, and its column says no value below zero means anything"));
                for (const QString& words : told) {
                    if (!words.contains(quoted(caption)))
                        fail(where, QStringLiteral("told a minus without naming the field: ") + words);
                }
            } else {
                const QString words = e.lastRefusal();
                if (!e.refusalPending())
                    fail(where, quoted(text) + QStringLiteral(" held as ") + line->text() +
                                    QStringLiteral(" without a word"));
                else if (!words.contains(quoted(text)) || !words.contains(quoted(caption)))
                    fail(where, quoted(text) + QStringLiteral(" told as: ") + words);
                bool saveRefused = false;
                try {
                    ui::requireNumbersTaken(w);
                } catch (const core::Exception&) {
                    saveRefused = true;
                }
                if (!saveRefused) fail(where, QStringLiteral("the window's save takes ") + quoted(text));
            }
            e.setValue(before);
        }
    }

    void digits(QWidget& w, const QString& window, ui::DigitsCombo& c) {
        const QString caption = ui::captionOf(&c);
        const QString where = window + u'.' + c.objectName() + QStringLiteral(" «") + caption + u'»';
        if (caption.isEmpty()) fail(where, QStringLiteral("no caption names it in its words"));
        const QString before = c.currentText();
        for (const QString& text : triedTexts(0)) {
            c.setFocus();
            c.lineEdit()->selectAll();
            QTest::keyClicks(c.lineEdit(), text);
            if (c.currentText().startsWith(u'-')) fail(where, QStringLiteral("took -5"));
            if (!text.startsWith(u'-')) {
                if (!c.refusalPending() || !c.lastRefusal().contains(quoted(caption)))
                    fail(where, quoted(text) + QStringLiteral(" told as: ") + c.lastRefusal());
                bool saveRefused = false;
                try {
                    ui::requireNumbersTaken(w);
                } catch (const core::Exception&) {
                    saveRefused = true;
                }
                if (!saveRefused) fail(where, QStringLiteral("the window's save takes ") + quoted(text));
            }
            c.setCurrentText(before);
        }
    }

    // The number cells of the grid's first row the user may type into; how many were walked.
    int grid(const QString& window, ui::DbGrid& g) {
        data::Dataset* ds = g.dataSet();
        if (!ds || !ds->active() || g.model()->rowCount() == 0 || !g.isEnabled()) return 0;
        int walked = 0;
        for (int c = 0; c < g.model()->columnCount(); ++c) {
            const QModelIndex cell = g.model()->index(0, c);
            if (!g.model()->flags(cell).testFlag(Qt::ItemIsEditable)) continue;
            const grid::Column& column = g.columns()[g.datasetModel()->gridColumn(c)];
            data::Field* field = ds->findField(column.fieldName);
            if (!field || !field->isNumeric() || field->kind() != data::FieldKind::Data ||
                !column.pickList.isEmpty() || column.editButton)
                continue;
            ++walked;
            const QString title = QString(column.title).replace(u'|', u' ');
            const QString where = window + u'.' + g.objectName() + QStringLiteral(" «") + title + u'»';
            const data::NumberRule rule = field->numberRule();
            if (rule.decimals() < 0) fail(where, QStringLiteral("its column says no decimals it keeps"));
            for (const QString& text : triedTexts(rule.decimals())) {
                ds->setRecNo(1);
                const QString before = cell.data(Qt::EditRole).toString();
                boxes_.shown.clear();
                g.setFocus();
                g.setCurrentIndex(cell);
                tolvtest::typeIntoCell(g, text);
                tolvtest::enterInCell(g);
                const QString after = g.model()->index(0, c).data(Qt::EditRole).toString();
                if (boxes_.shown.empty()) {
                    double value = 0;
                    const bool negative = data::readTypedNumber(after, value) && value < 0;
                    if (!text.startsWith(u'-') || !negative)
                        fail(where, quoted(text) + QStringLiteral(" held as ") + after +
                                        QStringLiteral(" without a word"));
                    else if (!(rule.said() && rule.negativeAllowed()))
                        fail(where, QStringLiteral(
                                        "took -5, and its column says no value below zero means anything"));
                } else {
                    const QString words = boxes_.shown.front().text;
                    if (!words.contains(quoted(text)) || !words.contains(quoted(title)))
                        fail(where, quoted(text) + QStringLiteral(" told as: ") + words);
                    if (after != before)
                        fail(where, quoted(text) + QStringLiteral(" refused, yet the cell holds ") + after);
                }
                // The row as it was: an edit cancelled, a price the list stored as typed typed back.
                if (ds->editing()) ds->cancel();
                if (g.model()->index(0, c).data(Qt::EditRole).toString() != before)
                    g.model()->setData(g.model()->index(0, c), before, Qt::EditRole);
                if (ds->editing()) ds->post();
            }
        }
        return walked;
    }

    ui::ScriptedDialogs& boxes_;
    QSet<QString> seen_;
};

class NumberWalkTest : public tolvtest::MainWindowFixture {
protected:
    void SetUp() override {
        folder.withDemoDatabase();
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
    }
    void TearDown() override {
        TolvMain::contractDialogs() = {};
        MainWindowFixture::TearDown();
    }

    // Every window that shows while the action runs is walked and closed; so is one it leaves open.
    void walkAction(QAction* action, NumberWalk& walk) {
        QSet<QWidget*> handled;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || handled.contains(w) || !w->isVisible()) return;
            handled.insert(w);
            walk.window(*w);
            close(*w);
        });
        poll.start();
        const QSet<QWidget*> before = openWindows();
        action->setEnabled(true);
        action->trigger();
        poll.stop();
        for (QWidget* w : openWindows() - before) {
            walk.window(*w);
            close(*w);
        }
    }
    QSet<QWidget*> openWindows() const {
        QSet<QWidget*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != main.get()) open.insert(w);
        return open;
    }
    static void close(QWidget& w) {
        QPointer<QWidget> window(&w);
        QTest::keyClick(&w, Qt::Key_Escape);
        if (window && window->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(window.data())) dialog->reject();
        }
        if (window && window->isVisible()) window->close();
    }
};

TEST_F(NumberWalkTest, EveryNumberAWindowStoresKeepsWhatItsColumnMeans) {
    QStringList opened;
    const os::OpenHandler previous = os::setOpenHandler([&opened](const QString& path) {
        opened << path;
        return true;
    });
    const auto restore = qScopeGuard([&previous] { os::setOpenHandler(previous); });
    // Actions that open no window of their own: they end or lock the session, read the data again, delete,
    // archive or force a contract's state, or make a backup.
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
    };
    NumberWalk walk(boxes);
    data::Dataset& contracts = *main->ContractsDS->dataSet();
    // An open contract, then one on sale: the contract's windows each need theirs.
    for (const int state : {TolvLogic::csOPENED, TolvLogic::csONSALE}) {
        SCOPED_TRACE(state);
        TolvMain::globalVersionConfig()->getContracts()->clearFilter();
        main->reloadAtContract(-1);
        ASSERT_TRUE(contracts.locate(QStringLiteral("CONTRACT_STATE"), state));
        for (QAction* a : main->actions()) {
            if (a->objectName().isEmpty() || notWindows.contains(a->objectName())) continue;
            SCOPED_TRACE(a->objectName().toStdString());
            walkAction(a, walk);
            boxes.shown.clear();
        }
    }
    std::printf("%s\n", qPrintable(walk.walked.join(u'\n')));
    EXPECT_TRUE(walk.failures.isEmpty()) << walk.failures.join(u'\n').toStdString();
    // The windows of the contract's terms, the payment and the settings' scales are among those walked.
    for (const char* name : {"PenaltyOrderEditForm", "AddPenaltyOpForm", "FKVDynPropsEdit", "SettingsForm"}) {
        EXPECT_TRUE(walk.walked.join(u'\n').contains(QString::fromLatin1(name))) << name;
    }
}

}  // namespace
