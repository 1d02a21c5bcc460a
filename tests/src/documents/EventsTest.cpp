// The program's document events over a real database and the shipped document folder: codes, names,
// the order of their arguments, and a sample template printed and read back by a word processor.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include "kv_Translator.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Script.h"
#include "platform/os/Program.h"
#include "platform/os/Shell.h"
#include "tests/src/documents/ShippedEvents.h"
#include "tests/support/WriterText.h"
#include "u_PercCalc.h"
#include "u_TolvReportSystem.h"

using namespace doctest;

namespace {

// Adds nothing to the shared fixture; it names this suite and serves as the base of the demo
// database's tests.
class Events : public ShippedEvents {};

// The table stands in the order of registration, because the events are compared with it by index.
// A new event therefore needs its row at the same position, and the count of fifteen changed here
// and in the wizard's test.
TEST_F(Events, TheFifteenEventsRegisterWithTheirCodesNamesAndActiveSamples) {
    const struct {
        const char* code;
        const char* ru;
        const char* uk;
    } cases[] = {
        {"CNTR_OPEN", "Договор - Заключение договора", "Договір - Укладання договору"},
        {"CNTR_OPEN_GOLD", "Договор - Заключение договора (д.м.)", "Договір - Укладання договору (д.м.)"},
        {"CNTR_FORSALE", "Договор - Выставление на реализацию", "Договір - Виставлення на реалізацію"},
        {"CNTR_SALE", "Договор - Реализация", "Договір - Реалізація"},
        {"CNTR_CLOSE", "Договор - Закрытие договора", "Договір - Закриття договору"},
        {"CNTR_CLOSE_GOLD", "Договор - Закрытие договора (д.м.)", "Договір - Закриття договору (д.м.)"},
        {"CNTR_PROLONG", "Договор - Заявление об отсрочке", "Договір - Заява на прострочення"},
        {"OP_PAY", "Операция - Погашение кредита", "Операція - Погашення кредиту"},
        {"OP_INC", "Операция - Увеличение займа", "Операція - Збільшення займу"},
        {"CB_CASHBOOK", "Касса - Кассовая книга", "Каса - Касова книга"},
        {"CB_REGBOOK", "Касса - Журнал регистрации", "Каса - Журнал реєстрації"},
        {"CB_WRECEIPT", "Касса - Приходный ордер", "Каса - Прибутковий ордер"},
        {"CB_WEXPENSE", "Касса - Расходный ордер", "Каса - Видатковий ордер"},
        {"CB_RRECEIPT", "Касса - Ведомость приходная", "Каса - Відомість прибуткова"},
        {"CB_REXPENSE", "Касса - Ведомость расходная", "Каса - Відомість видаткова"}};
    TolvReports::createDocumentEvents(false);
    // This has to be fatal: the loop below asks for events by index up to 14.
    ASSERT_EQ(sys().getEventsCount(), 15);
    for (int i = 0; i < 15; ++i) {
        ReportSys::ReportEvnt* e = sys().getEvent(i);
        EXPECT_EQ(e->getCode(), QLatin1String(cases[i].code));
        EXPECT_EQ(e->getName(), QString::fromUtf8(cases[i].ru));
        EXPECT_EQ(e->getActiveTemplatesCount(), 1) << cases[i].code;
    }
    EXPECT_TRUE(sys().getLostTemplatesText().isEmpty()) << sys().getLostTemplatesText().toStdString();
    // Without the wizard's flag the events are registered once only.
    EXPECT_THROW(TolvReports::createDocumentEvents(false), core::Exception);

    // An event takes its name when it is registered, so the texts of language 2 go into the
    // translator before the second registration.
    for (const auto& [key, text] : TolvReports::tolvReportSystemTexts(2))
        KVLibTranslator::instance().set(key, text);
    // With the wizard's flag the events replace those already there: the count stays fifteen
    // instead of the call throwing or the list growing to thirty.
    TolvReports::createDocumentEvents(true);
    ASSERT_EQ(sys().getEventsCount(), 15);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(sys().getEvent(i)->getName(), QString::fromUtf8(cases[i].uk));
}

// The first-run wizard registers the events anew with the templates picked by the documents' language:
// the shipped samples are all Russian, so a Ukrainian country keeps them printing (no event would have
// a document otherwise), while an event that has a template of the language takes that one.
TEST_F(Events, TheWizardKeepsTheShippedSamplesPrintingInEitherLanguage) {
    // The language of a template is told by the prefix of its file name. A copy of the Russian
    // sample under the [ua] prefix is enough to give this one event a template in each language.
    const QString extra = dir_.filePath(QStringLiteral("reportSystem/OP_PAY/[ua]Квитанція.rtf"));
    ASSERT_TRUE(
        QFile::copy(dir_.filePath(QStringLiteral("reportSystem/OP_PAY/[ru]Погашение кредита.rtf")), extra));
    TolvReports::createDocumentEvents(false);
    // The new file becomes the event's second template, index 1. It is switched off before save(),
    // so the stored state that the wizard starts from has only the Russian sample active.
    ReportSys::checkForNewReports(sys());
    event<ReportSys::ReportEvnt>("OP_PAY")->getTemplate(1)->setActive(false);
    sys().save();
    // Ukrainian comes first, so the Russian pass starts from a saved choice of the other language
    // and has to switch it back.
    for (const char* language : {"ua", "ru"}) {
        SCOPED_TRACE(language);
        // The system is released at the end of each pass, so the languages are added again each
        // time, before the current one is chosen among them.
        sys().addLanguage(QStringLiteral("no"), QStringLiteral(" "));
        sys().addLanguage(QStringLiteral("ru"), QStringLiteral("Россия"));
        sys().addLanguage(QStringLiteral("ua"), QStringLiteral("Україна"));
        sys().setCurrentLanguage(QLatin1String(language));
        TolvReports::createDocumentEvents(true);
        ASSERT_EQ(sys().getEventsCount(), 15);
        for (int i = 0; i < 15; ++i) {
            ReportSys::ReportEvnt* e = sys().getEvent(i);
            SCOPED_TRACE(e->getCode().toStdString());
            ASSERT_EQ(e->getActiveTemplatesCount(), 1);
            const bool own = e->getCode() == QLatin1String("OP_PAY");
            for (int t = 0; t < e->getTemplatesCount(); ++t) {
                const ReportSys::ReportTemplate* tp = e->getTemplate(t);
                // Only OP_PAY has a choice to make. Under "ua" its [ua] template is active and its
                // [ru] one is not, and under "ru" the reverse. Every other event has just the
                // Russian sample, which must stay active even when the language is "ua".
                EXPECT_EQ(tp->isActive(), !own || tp->getLanguage() == QLatin1String(language))
                    << tp->getFileName().toStdString();
            }
        }
        // What the next start reads: the file as the wizard left it.
        ReportSys::ReportSystem::releaseInstance();
        TolvReports::createDocumentEvents(false);
        for (int i = 0; i < 15; ++i) EXPECT_EQ(sys().getEvent(i)->getActiveTemplatesCount(), 1);
    }
}

// The two events take the same pair of ids in opposite order, payment as operation then contract
// and closing as contract then operation. Both are plain ints, so the compiler accepts a swap; the
// sums 300.00 and 1000.00 would show it.
TEST_F(Events, PaymentTakesTheOperationFirstAndClosingTheContract) {
    TolvReports::createDocumentEvents(false);
    const int id = contract(100000, 1000, 30);
    const int op = newOperation(id, {.date = day(20, 1, 2024), .sum = 30000});
    auto* pay = event<ReportEvntOpPay>("OP_PAY");
    pay->fillParams(op, id);
    EXPECT_EQ(value(pay, "OPERATION@SUM_F"), "300.00");
    EXPECT_EQ(value(pay, "CONTRACT@DEPOSIT_SUM_F"), "1000.00");
    auto* close = event<ReportEvntCntrClose>("CNTR_CLOSE");
    close->fillParams(id, op);
    EXPECT_EQ(value(close, "OPERATION@SUM_F"), "300.00");
    EXPECT_EQ(value(close, "CLIENT@NAME"), "Петренко Іван");

    // An operation without a row: no OPERATION values, the services read with a zero date.
    close->fillParams(id, op + 100000);
    EXPECT_EQ(value(close, "OPERATION@SUM_F"), "");
    EXPECT_EQ(value(close, "SERVICE@ALLPRICE_F"), "0.00");

    // A second fill leaves only its own values.
    const int other = contract(50000, 1000, 30);
    // The two contracts differ in their sum, 1000.00 and 500.00, so a value left over from the
    // first fill would be seen.
    auto* open = event<ReportEvntContract>("CNTR_OPEN");
    open->fillParams(id);
    open->fillParams(other);
    EXPECT_EQ(value(open, "CONTRACT@DEPOSIT_SUM_F"), "500.00");

    // A menu's callback reaches its own event's class with the ids selected at the click.
    TolvReports::DocumentIds ids{.contractId = id, .operationId = op};
    EXPECT_TRUE(TolvReports::fillEventParams(pay, ids));
    EXPECT_EQ(value(pay, "OPERATION@SUM_F"), "300.00");
    ReportSys::ReportTemplate* payTemplate = pay->getTemplate(0);
    // The lambda holds ids by reference and is run at the click, not here. The variable has to
    // outlive every click on this template.
    payTemplate->setInitParamsCallback(TolvReports::initParamsCallback([&] { return ids; }));
    // Clearing the values proves that those checked below come from the click's own fill. The
    // contract is changed after the callback was installed, so 500.00 can only appear if the ids
    // are read at the click.
    pay->getParams().clear();
    ids.contractId = other;
    payTemplate->showReportByMenuClick();
    EXPECT_EQ(opened_.size(), 1);
    EXPECT_EQ(value(pay, "CONTRACT@DEPOSIT_SUM_F"), "500.00");
    EXPECT_EQ(value(pay, "OPERATION@SUM_F"), "300.00");
}

// Writes one row for every source the events read, fills all fifteen from a single set of ids, and
// compares three things: the groups an event holds, whether they have values, and whether each
// mark in its sample document has a value or table behind it.
TEST_F(Events, EveryEventHoldsAndFillsTheGroupsOfItsKind) {
    TolvReports::createDocumentEvents(false);
    const int id = contract(100000, 1000, 30);
    const int op = newOperation(id, {.date = day(20, 1, 2024), .sum = 30000});
    const int order = cashtest::newOrder({.sum = 4200, .contractId = id});
    // This row and the next two feed the FORSALE, SALE and PROLONG groups, which would otherwise
    // have nothing to show for the contract.
    udb::execSql(QStringLiteral("insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_SUM, TOSALE_DATE) values "
                                "(1, %1, 90000, '2024-02-20')")
                     .arg(id));
    udb::execSql(
        QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM) values (1, %1, 95000)").arg(id));
    udb::execSql(QStringLiteral("insert into ZAYAVLENIYA (CONTRACT_ID, DATE_CUR, DATE_TO, NOTE) values "
                                "(%1, '2024-02-01', '2024-02-15', 'хвороба')")
                     .arg(id));
    // Every group code in use is listed, so the loop can also catch a group that an event holds
    // but should not. A new group has to be added here, or its stray use goes unnoticed.
    const QStringList all{"COMMON",  "COMPANY", "AGENT",     "CLIENT",  "PROLONG",  "SERVICE", "CONTRACT",
                          "FORSALE", "SALE",    "OPERATION", "WARRANT", "CASHBOOK", "REGBOOK", "REGISTER"};
    const std::pair<const char*, QStringList> cases[] = {
        {"CNTR_OPEN", {"COMMON", "COMPANY", "AGENT", "CLIENT", "CONTRACT", "SERVICE"}},
        {"CNTR_OPEN_GOLD", {"COMMON", "COMPANY", "AGENT", "CLIENT", "CONTRACT", "SERVICE"}},
        {"CNTR_FORSALE", {"COMMON", "CONTRACT", "FORSALE", "AGENT"}},
        {"CNTR_SALE", {"COMMON", "CONTRACT", "SALE", "AGENT"}},
        {"CNTR_CLOSE", {"COMMON", "COMPANY", "AGENT", "CLIENT", "CONTRACT", "OPERATION", "SERVICE"}},
        {"CNTR_CLOSE_GOLD", {"COMMON", "COMPANY", "AGENT", "CLIENT", "CONTRACT", "OPERATION", "SERVICE"}},
        {"CNTR_PROLONG", {"PROLONG", "CLIENT", "CONTRACT", "COMPANY"}},
        {"OP_PAY", {"COMMON", "COMPANY", "CONTRACT", "CLIENT", "AGENT", "OPERATION", "SERVICE"}},
        {"OP_INC", {"COMMON", "COMPANY", "CONTRACT", "CLIENT", "AGENT", "OPERATION", "SERVICE"}},
        {"CB_CASHBOOK", {"CASHBOOK"}},
        {"CB_REGBOOK", {"COMPANY", "REGBOOK"}},
        {"CB_WRECEIPT", {"COMMON", "COMPANY", "WARRANT"}},
        {"CB_WEXPENSE", {"COMMON", "COMPANY", "WARRANT"}},
        {"CB_RRECEIPT", {"REGISTER"}},
        {"CB_REXPENSE", {"REGISTER"}},
    };
    // Every text a sample prints is filled, so none of its marks comes out empty for want of a row.
    udb::execSql(
        QStringLiteral("update CLIENTS set CLIENT_PHONE = '1', CLIENT_ADDRESS = '2', "
                       "CLIENT_PASSPORT_SN = '3', CLIENT_PASSPORT_NUM = '4', CLIENT_PASSPORT_INFO = '5' "
                       "where CLIENT_ID = (select CLIENT_ID from PENALTY_CONTRACTS where CONTRACT_ID = %1)")
            .arg(id));
    // Row 1 may or may not exist already; matching on ID makes the statement work in both cases.
    udb::execSql(
        QStringLiteral("update or insert into ZVIT_COMPANY (ID, FULL_NM, EDR_CD) values (1, 'Ломбард', "
                       "'12345678') matching (ID)"));
    udb::execSql(
        QStringLiteral("update WARRANTES set ACCOUNT_NUMBER = '301', ADDITION = 'a', FOUNDATION = 'f', "
                       "IDENTIFICATION_DATA = 'i', OPERATION_SUBJECT = 's' where ID = %1")
            .arg(order));
    udb::execSql(QStringLiteral("update TOSALE set TOSALE_INFO = 'i' where CONTRACT_ID = %1").arg(id));
    udb::execSql(QStringLiteral("update SALES set SALE_INFO = 'i' where CONTRACT_ID = %1").arg(id));
    // The first pattern finds value marks such as [[CLIENT@NAME]] and captures the full name,
    // group included. The second finds table marks such as [[#mRegBook]] and captures the name
    // without the number sign. Neither matches the other's marks.
    const QRegularExpression mark(QStringLiteral("\\[\\[([A-Z]+@[A-Z_0-9]+)\\]\\]"));
    const QRegularExpression table(QStringLiteral("\\[\\[#(\\w+)\\]\\]"));

    // The order grouped in a register of its day, for the statements.
    const int reg = udb::genId(QStringLiteral("GEN_REGISTERS_ID"));
    // Branch and day are copied from the order's own row, so the register and the order agree on
    // them whatever defaults newOrder() used.
    udb::execSql(
        QStringLiteral("insert into REGISTERS (ID, ID_FILIAL, R_TYPE, R_NUMBER, R_DATE, R_SUBJ_TYPE) "
                       "select %1, ID_FILIAL, 1, 4, W_DATE, %2 from WARRANTES where ID = %3")
            .arg(reg)
            .arg(TolvLogic::TDepositTypes::scGetIdByCode(QStringLiteral("TECH")))
            .arg(order));
    // The order is tied to the register once the register exists; the link is what makes it a line
    // of the statements.
    udb::execSql(QStringLiteral("update WARRANTES set ID_REGISTER = %1 where ID = %2").arg(reg).arg(order));
    // The order was made without a date or a branch, so both are read back from its row. Without
    // them the cash book and register book would be asked for a different day or branch.
    const core::DateTime orderDay =
        scalar(QStringLiteral("select W_DATE as V from WARRANTES where ID = %1").arg(order)).toDateTime();
    const int branch =
        scalar(QStringLiteral("select ID_FILIAL as V from WARRANTES where ID = %1").arg(order)).toInt();
    // One set of ids serves every event, since each takes the ones it needs. A period of a single
    // day has the same first and last day.
    const TolvReports::DocumentIds ids{.contractId = id,
                                       .operationId = op,
                                       .warrantId = order,
                                       .firstDay = orderDay,
                                       .lastDay = orderDay,
                                       .branchId = branch,
                                       .sheetNumber = 1,
                                       .registerId = reg};
    for (const auto& [code, groups] : cases) {
        SCOPED_TRACE(code);
        ReportSys::ReportEvnt* e = sys().getEventByCode(QLatin1String(code));
        ASSERT_TRUE(TolvReports::fillEventParams(e, ids));
        for (const QString& g : all) {
            ReportSys::ReportParameters* group = e->getParamGroup(g);
            // This works in both directions: a group that is expected but null fails, and so does
            // one that is present but not listed for the event.
            EXPECT_EQ(group != nullptr, groups.contains(g)) << g.toStdString();
            if (group) {
                EXPECT_TRUE(group->hasValues()) << g.toStdString();
            }
        }
        QFile sample(e->getTemplate(0)->getFullFileName());
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        // The marks are plain ASCII, and Latin-1 turns each byte into one character, so the
        // patterns find them whatever encoding the rest of the document uses.
        const QString text = QString::fromLatin1(sample.readAll());
        // The names are taken after the fill, since that is when a group's values are put in.
        const QStringList names = e->getParams().getNames();
        for (auto it = mark.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1);
            EXPECT_TRUE(names.contains(name)) << name.toStdString();
        }
        for (auto it = table.globalMatch(text); it.hasNext();) {
            const QString name = it.next().captured(1);
            EXPECT_NE(e->getParams().getDataSet(name), nullptr) << name.toStdString();
        }
    }
    // Each event keeps the values of its fill in the loop, so they can still be read here. The
    // sums match the rows above: 95000 is 950.00, 90000 is 900.00 and 4200 is 42.00.
    ReportSys::ReportEvnt* prolong = sys().getEventByCode(QStringLiteral("CNTR_PROLONG"));
    EXPECT_EQ(value(prolong, "PROLONG@NOTE"), "хвороба");
    EXPECT_EQ(value(prolong, "PROLONG@DATE_TO"), "15.02.2024");
    EXPECT_EQ(value(sys().getEventByCode(QStringLiteral("CNTR_SALE")), "SALE@SUM_F"), "950.00");
    EXPECT_EQ(value(sys().getEventByCode(QStringLiteral("CNTR_FORSALE")), "FORSALE@SUM_F"), "900.00");
    EXPECT_EQ(value(sys().getEventByCode(QStringLiteral("CB_WEXPENSE")), "WARRANT@SUM_F"), "42.00");
}

TEST_F(Events, EachEventPrintsTheServicesOfItsOwnServiceEvent) {
    // Services already in the tables could add to the totals below, so the test starts with none
    // and removes its own at the end.
    desktest::clearServices();
    TolvReports::createDocumentEvents(false);
    const int id = contract(100000, 1000, 30);
    const int op = newOperation(id, {.date = day(20, 1, 2024), .sum = 30000});
    // One service of each event, on the contract for event 0 and on the operation for the others.
    for (const auto& [event, price] : {std::pair{0, 100}, {1, 200}, {2, 300}, {4, 400}}) {
        const int dir =
            desktest::newService(QStringLiteral("Послуга %1").arg(event), event, QStringLiteral("0"), true);
        // The object of a service is the contract for event 0 and the operation for the rest, and
        // its date is that of the same object. The link to the directory entry made above is what
        // tells which event the service belongs to.
        udb::execSql(
            QStringLiteral("insert into ADD_SERVICES (ID, ID_SERVICE, ID_OBJ, NAME, PRICE, DATA) values "
                           "(gen_id(GEN_ADD_SERVICES_ID, 1), %1, %2, 'Послуга', %3, %4)")
                .arg(dir)
                .arg(event == 0 ? id : op)
                .arg(price)
                .arg(lit(event == 0 ? day(10, 1, 2024) : day(20, 1, 2024))));
    }
    // Opening reads event 0, payment event 1, increase event 2 and closing event 4; the documents
    // for gold follow their ordinary counterparts.
    const std::pair<const char*, const char*> cases[] = {
        {"CNTR_OPEN", "1.00"}, {"CNTR_OPEN_GOLD", "1.00"}, {"OP_PAY", "2.00"},
        {"OP_INC", "3.00"},    {"CNTR_CLOSE", "4.00"},     {"CNTR_CLOSE_GOLD", "4.00"},
    };
    const TolvReports::DocumentIds ids{.contractId = id, .operationId = op};
    for (const auto& [code, total] : cases) {
        SCOPED_TRACE(code);
        ReportSys::ReportEvnt* e = sys().getEventByCode(QLatin1String(code));
        TolvReports::fillEventParams(e, ids);
        EXPECT_EQ(value(e, "SERVICE@ALLPRICE_F"), QLatin1String(total));
        // The sum given out is the credit less the services of the opening, 1000.00 - 1.00 =
        // 999.00. It is the same in every document here: services of a payment or a closing do not
        // lower it.
        EXPECT_EQ(value(e, "CONTRACT@GIVE_OUT_SUM_F"), "999.00");
    }
    desktest::clearServices();
}

// An event built by hand shares its code with the registered one, but must share neither its
// values nor its place in the system.
TEST_F(Events, AnUnregisteredReceiptEventKeepsItsOwnOrder) {
    TolvReports::createDocumentEvents(false);
    const int id = contract(100000, 1000, 30);
    const int first = cashtest::newOrder({.sum = 123456, .contractId = id});
    const int second = cashtest::newOrder({.sum = 5000, .contractId = id, .number = QStringLiteral("2")});
    ReportEvntCbWReceipt own;
    // The private event is filled first and read last. If the two shared their values, the later
    // fill of the registered event would leave 1234.56 here in place of 50.00.
    own.fillParams(second, -1, -1, QStringLiteral("0"));
    auto* registered = event<ReportEvntCbWReceipt>("CB_WRECEIPT");
    registered->fillParams(first, -1, -1, QStringLiteral("0"));
    EXPECT_EQ(value(&own, "WARRANT@SUM_F"), "50.00");
    EXPECT_EQ(value(registered, "WARRANT@SUM_F"), "1234.56");
    // Building another event of the same code must not displace the registered one from the
    // lookup.
    EXPECT_EQ(sys().getEventByCode(QStringLiteral("CB_WRECEIPT")), registered);
    // An event outside the system still finds its active template, so it can be printed.
    EXPECT_EQ(own.getActiveTemplatesCount(), 1);
}

// The shipped sale document read back by a word processor: under «Погашено» what the sale covered, the
// debts at the sale under their own heading, each line with figures of its own kind.
TEST_F(Events, TheSaleDocumentPrintsWhatTheSaleCoveredUnderRepaid) {
    TolvReports::createDocumentEvents(false);
    const int id = contract(600000, 1000, 30);
    // A sale of 7000.00 against 6000.00 principal, 1530.00 interest and 1260.00 penalty.
    udb::execSql(
        QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, SALE_BASE, SALE_STORAGE, "
                       "SALE_PERC, SALE_PENALTY, BASE_SUM, STORAGE_SUM, PERC_SUM, PENALTY_SUM, "
                       "SALE_INFO, MONEY_BACK_SUM, IS_CREATE_WARRANT) values (1, %1, 700000, 600000, "
                       "0, 153000, 126000, 600000, 0, 100000, 0, 'Вітрина', 0, 1)")
            .arg(id));
    ReportSys::ReportEvnt* sale = sys().getEventByCode(QStringLiteral("CNTR_SALE"));
    ASSERT_TRUE(TolvReports::fillEventParams(sale, {.contractId = id}));
    const QString name = sale->getTemplate(0)->showReport(true);
    ASSERT_EQ(opened_.size(), 1) << name.toStdString();
    const QString text = testsupport::writerText(opened_[0], dir_.path());
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r?\n")));
    // Returns the first line with the given start, trimmed, or an empty text if there is none, so
    // that a label lost from the document fails the comparison instead of ending the test.
    const auto line = [&lines](const QString& start) {
        for (const QString& l : lines)
            if (l.startsWith(start)) return l.trimmed();
        return QString();
    };
    EXPECT_EQ(line(QStringLiteral("Сумма продажи:")),
              QStringLiteral("Сумма продажи: 7000.00 (семь тысяч грн 00 коп)"));
    // The two lines differ just where the money ran out: interest 1530.00 owed against 1000.00
    // covered, penalty 1260.00 against 0.00. Mixing up the two sets of columns would show in
    // either.
    EXPECT_EQ(line(QStringLiteral("Долг на дату реализации:")),
              QStringLiteral(
                  "Долг на дату реализации: кредит 6000.00, хранение 0.00, проценты 1530.00, штраф 1260.00"));
    EXPECT_EQ(line(QStringLiteral("Погашено:")),
              QStringLiteral("Погашено: кредит 6000.00, хранение 0.00, проценты 1000.00, штраф 0.00"));
    EXPECT_EQ(line(QStringLiteral("Возврат клиенту:")),
              QStringLiteral("Возврат клиенту: 0.00; примечание: Вітрина"));
}

// The documents of a closing and of a sale that counted interest paid ahead, the shipped samples read back
// by a word processor in either interface language: the money taken and its split as the receipt and
// the orders state them, no amount below zero, the credit named in words; a closing whose credit is more
// than the debt names what goes back, and the put-on-sale document a debt paid ahead as a credit.
TEST_F(Events, TheDocumentsOfACreditCountedStateTheMoneyTakenAndNameTheCredit) {
    TolvReports::createDocumentEvents(false);
    const int id = contract(800000, 1000, 30);
    // A negative interest is a credit: 7900.00 less 700.00 leaves 7200.00 to take. The document
    // states 7200.00 as the money and as the principal repaid, shows interest as 0.00 and names
    // the 700.00 apart.
    const int op = newOperation(id, {.date = day(20, 1, 2024), .sum = 790000, .perc = -70000});
    const int sold = contract(800000, 1000, 30);
    // Debt and covered interest are both -340.00 here, so the sale's 7660.00 is the principal of
    // 8000.00 less the credit.
    udb::execSql(
        QStringLiteral("insert into SALES (AGENT_ID, CONTRACT_ID, SALE_SUM, SALE_BASE, SALE_STORAGE, "
                       "SALE_PERC, SALE_PENALTY, BASE_SUM, STORAGE_SUM, PERC_SUM, PENALTY_SUM, "
                       "SALE_INFO, MONEY_BACK_SUM, IS_CREATE_WARRANT) values (1, %1, 766000, 800000, "
                       "0, -34000, 0, 800000, 0, -34000, 0, 'Вітрина', 0, 1)")
            .arg(sold));
    // A closing whose credit (1400.00) is more than the principal (1000.00): 400.00 goes back.
    const int back = contract(100000, 1000, 30);
    const int backOp = newOperation(back, {.date = day(20, 1, 2024), .sum = 100000, .perc = -140000});
    // Put on sale after 300.00 of interest was paid, more than was owed by then.
    const int onSale = contract(800000, 1000, 30);
    // The document is expected to name 140.00 as paid ahead, so 160.00 of the 300.00 had been
    // earned by the sale date. The total is then 8000.00 - 140.00 = 7860.00.
    newOperation(onSale, {.date = day(12, 1, 2024), .perc = 30000});
    udb::execSql(
        QStringLiteral("insert into TOSALE (AGENT_ID, CONTRACT_ID, TOSALE_SUM, TOSALE_INFO, TOSALE_DATE) "
                       "values (1, %1, 900000, 'Вітрина', %2)")
            .arg(onSale)
            .arg(lit(day(15, 1, 2024))));
    const struct {
        const char* code;
        int language;
        const char* start;
        const char* line;
        // Left at -1, the pair means the shared closing or, for CNTR_SALE, the shared sale. Cases
        // with a contract of their own name it, and an operation of -1 beside it means that the
        // document has none.
        int contract = -1;  // another contract and operation than the closing's
        int operation = -1;
    } cases[] = {
        {"CNTR_CLOSE", 1, "Принято:",
         "Принято: 7200.00 (семь тысяч двести грн 00 коп), из них в погашение займа 7200.00, проценты 0.00, "
         "штраф 0.00, хранение 0.00; зачтена переплата процентов 700.00"},
        {"CNTR_CLOSE", 2, "Принято:",
         "Принято: 7200.00 (семь тысяч двести грн 00 коп), из них в погашение займа 7200.00, проценты 0.00, "
         "штраф 0.00, хранение 0.00; зараховано переплату відсотків 700.00"},
        {"CNTR_CLOSE_GOLD", 1, "Принято:",
         "Принято: 7200.00 (семь тысяч двести грн 00 коп), из них в погашение займа 7200.00, проценты 0.00, "
         "штраф 0.00, хранение 0.00; зачтена переплата процентов 700.00"},
        {"OP_PAY", 1, "Принято:",
         "Принято: 7200.00 (семь тысяч двести грн 00 коп), из них в погашение займа 7200.00, проценты 0.00, "
         "штраф 0.00, хранение 0.00; зачтена переплата процентов 700.00"},
        {"OP_PAY", 2, "Принято:",
         "Принято: 7200.00 (семь тысяч двести грн 00 коп), из них в погашение займа 7200.00, проценты 0.00, "
         "штраф 0.00, хранение 0.00; зараховано переплату відсотків 700.00"},
        {"CNTR_SALE", 1, "Погашено:",
         "Погашено: кредит 7660.00, хранение 0.00, проценты 0.00, штраф 0.00; зачтена переплата процентов "
         "340.00"},
        {"CNTR_SALE", 2, "Погашено:",
         "Погашено: кредит 7660.00, хранение 0.00, проценты 0.00, штраф 0.00; зараховано переплату "
         "відсотків 340.00"},
        {"CNTR_CLOSE", 1, "Принято:",
         "Принято: 0.00 (ноль грн 00 коп), из них в погашение займа 0.00, проценты 0.00, штраф 0.00, "
         "хранение "
         "0.00; зачтена переплата процентов 1400.00; излишек переплаты к возврату клиенту 400.00",
         back, backOp},
        {"CNTR_FORSALE", 1, "Долг:",
         "Долг: кредит 8000.00, хранение 0.00, проценты 0.00, штраф 0.00; зачтена переплата процентов "
         "140.00, "
         "всего 7860.00",
         onSale, -1},
    };
    QStringList printed;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.language));
        // Only the phrases about the credit follow the interface language, and they are put in the
        // translator before the fill that uses them. The words of the sample itself stay Russian,
        // as the expected lines for language 2 show.
        for (const auto& [key, text] : TolvLogic::creditTexts.in(c.language))
            KVLibTranslator::instance().set(key, text);
        opened_.clear();
        ReportSys::ReportEvnt* e = sys().getEventByCode(QLatin1String(c.code));
        const bool sale = QLatin1String(c.code) == QLatin1String("CNTR_SALE");
        // A case's own pair comes first; failing that, the sale document gets the sold contract
        // without an operation, and the others get the closing's contract and operation.
        ASSERT_TRUE(TolvReports::fillEventParams(
            e,
            c.contract != -1
                ? TolvReports::DocumentIds{.contractId = c.contract, .operationId = c.operation}
                : TolvReports::DocumentIds{.contractId = sale ? sold : id, .operationId = sale ? -1 : op}));
        const QString name = e->getTemplate(0)->showReport(true);
        ASSERT_EQ(opened_.size(), 1) << name.toStdString();
        // Two prints of one template in one second share a name: each is kept aside at once.
        const QString kept =
            dir_.filePath(QStringLiteral("%1-%2.rtf").arg(printed.size()).arg(QLatin1String(c.code)));
        ASSERT_TRUE(QFile::copy(opened_[0], kept));
        printed << kept;
    }
    // The translator is a single shared object and the last case may have left another language in
    // it; the phrases go back to language 1, the one in the fixture's settings file.
    for (const auto& [key, text] : TolvLogic::creditTexts.in(1)) KVLibTranslator::instance().set(key, text);
    // All the kept documents are read in one call after printing. The texts come back in the order
    // of the list, so text i belongs to case i, and the size is checked before anything is
    // indexed.
    const QStringList texts = testsupport::writerTexts(printed, dir_.path());
    ASSERT_EQ(texts.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.language));
        QString found;
        // The last line with the start wins here, and a label that is not found leaves the text
        // empty, which fails the comparison below.
        for (const QString& l : texts[i].split(QRegularExpression(QStringLiteral("\r?\n"))))
            if (l.startsWith(QString::fromUtf8(c.start))) found = l.trimmed();
        EXPECT_EQ(found, QString::fromUtf8(c.line)) << texts[i].toStdString();
        // No amount below zero anywhere in the document.
        EXPECT_FALSE(QRegularExpression(QStringLiteral("-\\d+\\.\\d\\d")).match(texts[i]).hasMatch())
            << texts[i].toStdString();
    }
}

// The events over the demo office's database: the shipped samples printed for its contracts.
class DemoEvents : public Events {
protected:
    // This static function hides the base class's one, and the test framework calls only this; the
    // base version must therefore be called by hand, and first, because the scripts run on the
    // database it prepares. It runs once for the suite, not for each test.
    static void SetUpTestSuite() {
        Events::SetUpTestSuite();
        fb::runScriptFolder(testDb().db(), tolvtest::TestDatabase::sourceDir() + QStringLiteral("/db/demo"));
    }
    // The contract is found by the client's exact name, since its id is not fixed here. The name
    // is quoted through lit(), which matters for one with an apostrophe such as Дем'яненко.
    static int demoContract(const QString& client) {
        return scalar(QStringLiteral("select C.CONTRACT_ID as V from PENALTY_CONTRACTS C join CLIENTS L on "
                                     "L.CLIENT_ID = C.CLIENT_ID where L.CLIENT_NAME = %1")
                          .arg(lit(client)))
            .toInt();
    }
};

// The expected figures hang together and must be changed together with the demo data: 8000.00 of
// credit and 1200.00 of interest make 9200.00 to return, and the two gold items of 5250.00 and
// 7800.00 make the 13050.00 that is also spelled out in words.
TEST_F(DemoEvents, TheSampleContractsPrintForAWordProcessor) {
    TolvReports::createDocumentEvents(false);
    const struct {
        const char* code;
        const char* client;
        QStringList lines;
    } cases[] = {
        {"CNTR_OPEN",
         "Іваненко Петро Миколайович",
         {"Заемщик: Іваненко Петро Миколайович",
          "Смартфон Apple iPhone 13, 1 шт., оценка 12000.00, кредит 8000.00, проценты 1200.00, к возврату "
          "9200.00",
          "Сумма кредита: 8000.00 (восемь тысяч грн 00 коп)"}},
        {"CNTR_OPEN_GOLD",
         "Дем'яненко Олександра Вікторівна",
         {"Заемщик: Дем'яненко Олександра Вікторівна",
          "Кольцо обручальное, проба 585, вес 3.50 г, камни 0.00 г, чистый 3.50 г, кредит 5250.00",
          "Цепочка, проба 585, вес 5.20 г, камни 0.00 г, чистый 5.20 г, кредит 7800.00",
          "Сумма кредита: 13050.00 (тринадцать тысяч пятьдесят грн 00 коп)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        opened_.clear();
        ReportSys::ReportEvnt* e = sys().getEventByCode(QLatin1String(c.code));
        // Only the contract is given; the opening documents need no operation.
        ASSERT_TRUE(
            TolvReports::fillEventParams(e, {.contractId = demoContract(QString::fromUtf8(c.client))}));
        const QString name = e->getTemplate(0)->showReport(true);
        ASSERT_EQ(opened_.size(), 1) << name.toStdString();
        const QString text = testsupport::writerText(opened_[0], dir_.path());
        // The text is searched for each expected piece, so a piece may stand inside a longer line
        // and the order of the pieces is not checked.
        for (const QString& line : c.lines) EXPECT_TRUE(text.contains(line)) << text.toStdString();
    }
}

}  // namespace
