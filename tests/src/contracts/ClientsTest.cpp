/*
 * Checks the lists of clients, users and storage places and the deferral application of a
 * contract, in Russian (language 1) and Ukrainian (language 2). The fixture gives each test its
 * own settings file, loads the Russian texts and replaces the message boxes with scripted ones
 * that record what was shown and return prepared answers. Lists are driven through their datasets:
 * append a row, set its fields, post it, then read the key. Texts in the translator and committed
 * rows outlive a test, so language changes are undone and some checks allow for rows left by
 * others.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <vector>

#include "ContractRows.h"
#include "TClients.h"
#include "U_Zayavlenie.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Query.h"
#include "platform/fb/Table.h"
#include "platform/fb/Transaction.h"
#include "tests/support/ErrorText.h"

using core::Variant;
using namespace contracttest;
using TolvLogic::TAgentInfo;
using TolvLogic::TAgents;
using TolvLogic::TClients;
using TolvLogic::TPlaces;
using TolvLogic::Zayavlenie;
using tolvtest::errorText;

namespace {

// Copies the texts of one language over the same keys of the shared translator, so the last call
// decides what later lookups return.
void useLanguage(int language) {
    for (const auto& [key, text] : TolvLogic::clientsTexts(language))
        KVLibTranslator::instance().set(key, text);
}

// Committed at once, as another workstation would have stored it.
void exec(const QString& sql) {
    udb::execSql(sql, nullptr);
}

// Collects what the pick list offers.
class OfferedTexts : public ufb::PickupOutput {
public:
    explicit OfferedTexts(QStringList* texts) : texts_(texts) {}
    // A refill starts with clear(), so the list ends up holding what was offered last and not the
    // sum of several refills.
    void clear(const ufb::PickupData&) override { texts_->clear(); }
    void add(const ufb::PickupData&, const QString& text) override { texts_->append(text); }

private:
    // Not owned: the list belongs to the test and must exist whenever clear() or add() is called.
    QStringList* texts_;
};

// Fixture for the tests below. It keeps the language of the settings file and of the translator in
// step at the start, and scripts the answers to message boxes so that no test waits for a user.
class ClientsTest : public ContractSuite {
protected:
    void SetUp() override {
        settings_ = std::make_unique<OwnSettingsFile>("[LANG_MASTER]\r\ninterfeyce_lang=1\r\n");
        useLanguage(1);
    }
    void TearDown() override {
        // The translator outlives the fixture, so a test that ended in Ukrainian must not pass
        // that on to the next one.
        useLanguage(1);
        settings_.reset();
        ContractSuite::TearDown();
    }

    std::unique_ptr<OwnSettingsFile> settings_;
    // Declared before scoped_, which takes its address. Members are destroyed in reverse order, so
    // the replacement ends while this object still exists.
    ui::ScriptedDialogs boxes_;
    ui::ScopedDialogs scoped_{&boxes_};
};

// A client appended to the list and posted; the list's key of the new row.
int postClient(TClients& list, const QString& name, const QString& authority) {
    data::Dataset& ds = *list.getDataSet();
    ds.append();
    ds.fieldByName(QStringLiteral("CLIENT_NAME")).setValue(name);
    // A null authority leaves the field untouched, while an empty string is still written to it.
    if (!authority.isNull()) ds.fieldByName(QStringLiteral("CLIENT_PASSPORT_INFO")).setValue(authority);
    ds.post();
    // Read after post(), because a row that has just been appended has no key yet.
    return ds.fieldByName(QStringLiteral("CLIENT_ID")).asInteger();
}

// ---- Clients --------------------------------------------------------------------------------------

// The passport line, and the identity an order paying the client takes: the same line, or nothing for
// a card without a document.
TEST_F(ClientsTest, PassportLineInBothLanguages) {
    // A default QString is null and is stored as SQL null. The flag noDocument marks the case
    // where the passport line is still built but the identity must be empty.
    struct Case {
        QString sn, num, info, date;
        int language;
        QString expected;
        bool noDocument = false;
    };
    // The separators stay when the parts are missing: with nothing filled in, three spaces stand
    // before the issue word and two after it. A date alone is enough to count as a document, so
    // the last case has an identity.
    const std::vector<Case> cases = {
        {"АБ", "123456", "РОВД", "01.02.2003", 1, "Паспорт АБ 123456 Выданный РОВД 01.02.2003"},
        {"АБ", "123456", "РОВД", "01.02.2003", 2, "Паспорт АБ 123456 Виданий РОВД 01.02.2003"},
        {{}, {}, {}, {}, 1, "Паспорт   Выданный  ", true},
        {"КВ", "7", "Дем'янівський РВ", {}, 2, "Паспорт КВ 7 Виданий Дем'янівський РВ "},
        {{}, {}, {}, "01.02.2003", 2, "Паспорт   Виданий  01.02.2003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        // The key is drawn from the generator first, so that the lookups below can use the same ID
        // as the insert.
        const int id = udb::genId(QStringLiteral("GEN_CLIENTS_ID"));
        // The last call to arg() fills its four markers in one pass, so a percent sign inside one
        // value could not be taken for the marker of another.
        exec(QStringLiteral(
                 "insert into CLIENTS (CLIENT_ID, CLIENT_NAME, CLIENT_PASSPORT_SN, CLIENT_PASSPORT_NUM, "
                 "CLIENT_PASSPORT_INFO, CLIENT_PASSPORT_DATE) values (%1, 'П', %2, %3, %4, %5)")
                 .arg(id)
                 .arg(c.sn.isNull() ? QStringLiteral("null") : lit(c.sn),
                      c.num.isNull() ? QStringLiteral("null") : lit(c.num),
                      c.info.isNull() ? QStringLiteral("null") : lit(c.info),
                      c.date.isNull() ? QStringLiteral("null") : lit(c.date)));
        // The issue word is chosen when the line is built, not when the client is stored, so the
        // language may be set after the insert.
        useLanguage(c.language);
        EXPECT_EQ(TClients::PassportInfoById(id), c.expected);
        EXPECT_EQ(TClients::IdentityById(id), c.noDocument ? QString() : c.expected);
    }
    // Without any texts copied in, the issue word is the default one.
    KVLibTranslator::instance().set(QStringLiteral("TClients.TClients.PassportInfoById.PassportInfo"),
                                    QStringLiteral(" Виданий "));
    EXPECT_EQ(TClients::PassportInfoById(newClient(QStringLiteral("Б"))),
              QStringLiteral("Паспорт   Виданий  "));
}

TEST_F(ClientsTest, NewAuthorityIsOfferedForThePickListOnPost) {
    // One authority is in the directory beforehand, to show that a known one brings up no
    // question.
    exec(QStringLiteral("insert into PASPORT_DATA (DATA) values ('Известный РОВД')"));
    struct Case {
        QString authority;
        ui::ModalResult answer;
        bool asked;
        bool stored;
    };
    // The question comes for a text that is neither empty nor already in the directory. The
    // comparison is on the whole text: "РОВД" is asked about although "Известный РОВД" is there.
    // The name with an apostrophe checks that the value survives being written to the database.
    const std::vector<Case> cases = {
        {"РОВД", ui::ModalResult::Ok, true, true},
        {"Печерский РУ", ui::ModalResult::Cancel, true, false},
        {"Дем'янівський РВ", ui::ModalResult::Ok, true, true},
        {"Известный РОВД", ui::ModalResult::Ok, false, true},
        {"", ui::ModalResult::Ok, false, false},
    };
    TClients list;
    QStringList offered;
    // The list takes ownership of the output object, which writes into offered; the test reads the
    // result from there.
    list.getPickupList()->setOutput(std::make_unique<OfferedTexts>(&offered));
    list.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.authority.toStdString());
        // Boxes of the previous case are dropped, so the checks below count those of this post
        // alone.
        boxes_.shown.clear();
        boxes_.answers = {c.answer};
        const int id = postClient(list, QStringLiteral("Клиент ") + c.authority, c.authority);
        EXPECT_GT(id, 0);  // posted whatever the answer
        if (c.asked) {
            // Stops here if no box was shown, as the lines below read the first one.
            ASSERT_EQ(boxes_.shown.size(), 1u);
            EXPECT_EQ(boxes_.shown[0].text, QStringLiteral("Добавить \"") + c.authority +
                                                QStringLiteral("\" в справочник \"Кем выдан паспорт\"?"));
            EXPECT_EQ(boxes_.shown[0].type, ui::MsgType::Confirmation);
            EXPECT_EQ(boxes_.shown[0].buttons, ui::Buttons(ui::Button::Ok));
        } else {
            EXPECT_TRUE(boxes_.shown.empty());
        }
        // Nothing is stored for an empty authority, so there is no row to look for.
        if (c.authority.isEmpty()) continue;
        // Committed on a transaction of its own: another connection's read sees it.
        const int rows =
            scalar(QStringLiteral("select count(*) as V from PASPORT_DATA where DATA = ") + lit(c.authority))
                .toInt();
        // For the known authority a count of 1 also proves that it was not added a second time.
        EXPECT_EQ(rows, c.stored ? 1 : 0);
        // The pick list is refilled during the post: an accepted authority is on offer at once,
        // and a declined one is not.
        if (c.asked) EXPECT_EQ(offered.contains(c.authority), c.stored);
    }
}

TEST_F(ClientsTest, NewRowsTakeTheirKeysFromTheDatabase) {
    TClients clients;
    clients.open();
    data::Dataset& cds = *clients.getDataSet();
    cds.append();
    // Before post() the key reads as 0; the real one is there afterwards, with the dataset still
    // on the new row.
    EXPECT_EQ(cds.fieldByName(QStringLiteral("CLIENT_ID")).value().toInt(), 0);
    cds.fieldByName(QStringLiteral("CLIENT_NAME")).setValue(QStringLiteral("Яковенко Ґалина"));
    cds.post();
    const int clientId = cds.fieldByName(QStringLiteral("CLIENT_ID")).asInteger();
    EXPECT_GT(clientId, 0);
    EXPECT_EQ(cds.fieldByName(QStringLiteral("CLIENT_NAME")).asString(), QStringLiteral("Яковенко Ґалина"));
    // The lookup below is not given the list's transaction, so the row has to be committed before
    // it can be found.
    clients.getTransaction()->commit();
    EXPECT_EQ(TClients::NameById(clientId), QStringLiteral("Яковенко Ґалина"));

    TAgents agents;
    agents.open();
    data::Dataset& ads = *agents.getDataSet();
    ads.append();
    EXPECT_EQ(ads.fieldByName(QStringLiteral("AGENT_ID")).value().toInt(), 0);
    ads.fieldByName(QStringLiteral("AGENT_NAME")).setValue(QStringLiteral("Новий агент"));
    ads.fieldByName(QStringLiteral("AGENT_LOGIN")).setValue(QStringLiteral("NEWAGENT"));
    ads.fieldByName(QStringLiteral("AGENT_PASSWORD")).setValue(QStringLiteral("*******"));
    ads.fieldByName(QStringLiteral("GROUP_ID")).setValue(0);
    ads.post();
    const int agentId = ads.fieldByName(QStringLiteral("AGENT_ID")).asInteger();
    EXPECT_GT(agentId, 0);
    EXPECT_EQ(ads.fieldByName(QStringLiteral("AGENT_LOGIN")).asString(), QStringLiteral("NEWAGENT"));
    // The new user was needed only for its key, so it is discarded and does not turn up in the
    // tests of users below.
    agents.getTransaction()->rollback();

    TPlaces places;
    places.open();
    data::Dataset& pds = *places.getDataSet();
    pds.append();
    // As with the other lists, the key is missing until the row is posted.
    EXPECT_TRUE(pds.fieldByName(QStringLiteral("PLACE_ID")).isNull());
    pds.fieldByName(QStringLiteral("PLACE_NAME")).setValue(QStringLiteral("Сейф №2, під'їзд"));
    pds.post();
    const int placeId = pds.fieldByName(QStringLiteral("PLACE_ID")).asInteger();
    EXPECT_GT(placeId, 0);
    places.getTransaction()->commit();
    EXPECT_EQ(places.placeNameById(placeId), QStringLiteral("Сейф №2, під'їзд"));
}

TEST_F(ClientsTest, ClientColumnsAndSortByIndex) {
    TClients list;
    QStringList titles;
    for (const grid::Column& c : list.columnsEh()) titles << c.title;
    EXPECT_EQ(titles, (QStringList{"Ф.И.О.", "Адрес", "ИНН", "Паспорт|Серия", "Паспорт|Номер",
                                   "Паспорт|Кем выдан", "Паспорт|Дата выдачи", "Телефон", "Примечание"}));
    // No title acts as a button, so sorting is tried below by calling sortByField() directly.
    for (const grid::Column& c : list.columnsEh()) EXPECT_FALSE(c.titleButton);

    newClient(QStringLiteral("ААА сортировка"));
    const int z = newClient(QStringLiteral("ЯЯЯ сортировка"));
    // Gives this client an address so that it comes last when sorted by address. That holds as
    // long as no other client in the database has an address sorting after it.
    exec(QStringLiteral("update CLIENTS set CLIENT_ADDRESS = 'А адрес' where CLIENT_ID = %1").arg(z));
    list.open();
    // Goes back to the first row on each call, so it shows the current order wherever the dataset
    // stood before.
    auto firstName = [&list] {
        data::Dataset& ds = *list.getDataSet();
        ds.first();
        return ds.fieldByName(QStringLiteral("CLIENT_NAME")).asString();
    };
    // The order the list opens with. Sorting by name at the end must give the same first row,
    // which shows that the list starts out sorted by name.
    const QString byName = firstName();
    list.sortByField(QStringLiteral("CLIENT_INN"));  // not indexed: order kept
    EXPECT_EQ(firstName(), byName);
    list.sortByField(QStringLiteral("CLIENT_ADDRESS"));  // nulls first in an ascending order
    data::Dataset& ds = *list.getDataSet();
    ds.last();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("CLIENT_ID")).asInteger(), z);
    list.sortByField(QStringLiteral("CLIENT_NAME"));
    EXPECT_EQ(firstName(), byName);
}

// ---- Users ----------------------------------------------------------------------------------------

TEST_F(ClientsTest, LookupsOfTheSeededManager) {
    // Logins are matched without regard to case: the stored one is "MANAGER", and other spellings
    // find the same user.
    const int id = TAgents::agentIdByLogin(QStringLiteral("manager"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(TAgents::agentNameById(id), QStringLiteral("Администратор"));
    EXPECT_EQ(TAgents::agentLoginById(id), QStringLiteral("MANAGER"));
    EXPECT_EQ(TAgents::agentNameByLogin(QStringLiteral("Manager")), QStringLiteral("Администратор"));
    EXPECT_EQ(TAgents::kassirIdByLogin(QStringLiteral("MANAGER")), QStringLiteral("1"));
    const TAgentInfo typed(QStringLiteral("mAnAgEr"), nullptr);
    // The object keeps the login as it was typed, while agentLoginById() above returns the stored
    // spelling. The manager check still has to succeed with the typed one.
    EXPECT_EQ(typed.login(), QStringLiteral("mAnAgEr"));
    EXPECT_TRUE(typed.isManager());
    EXPECT_EQ(typed.agentId(), id);
}

TEST_F(ClientsTest, LoginsDifferingOnlyInCaseIdentifyNobody) {
    // Two logins that differ only in case. A lookup that ignores case matches both rows, and it
    // must fail instead of picking one of them.
    exec(QStringLiteral(
        "insert into AGENTS (AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID, KASSIR_ID) values "
        "('Іванов І.', 'ivanov', '*', 0, '7')"));
    exec(QStringLiteral(
        "insert into AGENTS (AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID, KASSIR_ID) values "
        "('Иванов И.', 'IVANOV', '*', 0, '8')"));
    const QString failure =
        QStringLiteral("Невозможно идентифициоровать пользователя программы\nAGENT_LOGIN = ");
    // The different ways in by login, which must all fail with the same message, ending in the
    // login as it was passed.
    const std::vector<std::function<void()>> byLogin = {
        [] { TAgents::agentIdByLogin(QStringLiteral("ivanov")); },
        [] { TAgents::agentNameByLogin(QStringLiteral("ivanov")); },
        [] { TAgents::kassirIdByLogin(QStringLiteral("ivanov")); },
        [] { TAgentInfo(QStringLiteral("ivanov"), nullptr); },
    };
    for (const auto& lookup : byLogin) EXPECT_EQ(errorText(lookup), failure + QStringLiteral("ivanov"));
    EXPECT_EQ(errorText([] { TAgents::agentIdByLogin(QStringLiteral("IVANOV")); }),
              failure + QStringLiteral("IVANOV"));

    // Plain SQL equality respects case here, so this finds the one row whose login is in lower
    // case.
    const int id =
        scalar(QStringLiteral("select AGENT_ID as V from AGENTS where AGENT_LOGIN = 'ivanov'")).toInt();
    // A key names one row, so lookups by ID still work for a user whose login is ambiguous.
    EXPECT_EQ(TAgents::agentLoginById(id), QStringLiteral("ivanov"));
    EXPECT_EQ(TAgents::agentNameById(id), QStringLiteral("Іванов І."));
    // An unknown ID gives the same message, with the ID in place of the login.
    EXPECT_EQ(errorText([] { TAgents::agentNameById(987654); }),
              QStringLiteral("Невозможно идентифициоровать пользователя программы\nAGENT_ID = 987654"));
}

TEST_F(ClientsTest, UserGroupsInTheInterfaceLanguageAndSortByIndex) {
    struct Case {
        int language;
        QString agents, managers;
    };
    const std::vector<Case> cases = {{1, "Агенты", "Менеджеры"}, {2, "Агенти", "Менеджери"}};
    // Group 0 is the agents' group, so this user must show the agents' name in the AG_GROUP
    // column.
    exec(
        QStringLiteral("insert into AGENTS (AGENT_NAME, AGENT_LOGIN, AGENT_PASSWORD, GROUP_ID) values "
                       "('ААА агент', 'ZZZ_AGENT', '*', 0)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is changed in the settings file alone, before the list is built; the group
        // names follow that setting and not the texts in the translator.
        utl::SettingsFile::writeInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"),
                                    c.language);
        TAgents list;
        // The list of groups opens and closes together with the list of users, as checked here and
        // after close().
        EXPECT_FALSE(list.groups()->active());
        ASSERT_TRUE(list.open());
        EXPECT_TRUE(list.groups()->active());
        data::Dataset& ds = *list.getDataSet();
        // Stops the test if the user is not found, since the group would otherwise be read from
        // whatever row is current.
        ASSERT_TRUE(ds.locate(QStringLiteral("AGENT_LOGIN"), QStringLiteral("MANAGER")));
        EXPECT_EQ(ds.fieldByName(QStringLiteral("AG_GROUP")).asString(), c.managers);
        ASSERT_TRUE(ds.locate(QStringLiteral("AGENT_LOGIN"), QStringLiteral("ZZZ_AGENT")));
        EXPECT_EQ(ds.fieldByName(QStringLiteral("AG_GROUP")).asString(), c.agents);

        auto firstLogin = [&ds] {
            ds.first();
            return ds.fieldByName(QStringLiteral("AGENT_LOGIN")).asString();
        };
        // Other tests of the suite leave agents too ("Іванов І." sorts before "ААА" in the code
        // page), so the expected first row is whatever the server's own order puts first.
        ufb::AutoQuery byName(QStringLiteral("select first 1 AGENT_LOGIN from AGENTS order by AGENT_NAME"),
                              nullptr);
        byName->open();
        const QString firstByName = byName->field(0)->asString();
        list.sortByField(QStringLiteral("AGENT_NAME"));
        EXPECT_EQ(firstLogin(), firstByName);
        list.sortByField(QStringLiteral("KASSIR_ID"));  // not indexed: order kept
        EXPECT_EQ(firstLogin(), firstByName);
        list.sortByField(QStringLiteral("AGENT_LOGIN"));
        // A loose check on purpose: "MANAGER" sorts before "ZZZ_AGENT", so the latter cannot come
        // first, whichever other users exist.
        EXPECT_NE(firstLogin(), QStringLiteral("ZZZ_AGENT"));
        list.sortByField(QStringLiteral("AG_GROUP"));
        ds.first();
        // Sorted by group, the agents come first; their name precedes the managers' in both
        // languages.
        EXPECT_EQ(ds.fieldByName(QStringLiteral("GROUP_ID")).asInteger(), 0);
        list.close();
        EXPECT_FALSE(list.groups()->active());
    }
}

// ---- Deferral applications ------------------------------------------------------------------------

TEST_F(ClientsTest, DeferralApplicationLifecycle) {
    Contract c;
    c.clientId = newClient(QStringLiteral("Заявник"));
    const int contract = newContract(c);
    EXPECT_FALSE(Zayavlenie::scExists(contract));

    // The application is addressed by its contract, so the contract ID is all that is needed to
    // store it here and to read it back below.
    Zayavlenie z(contract);
    z.SetField(Zayavlenie::zDATE_CUR, day(1, 4));
    z.SetField(Zayavlenie::zDATE_TO, day(1, 5));
    z.SetField(Zayavlenie::zNOTE, QStringLiteral("Обіцяв прийти з під'їзду"));
    z.Insert();
    EXPECT_TRUE(Zayavlenie::scExists(contract));
    z.SetField(Zayavlenie::zNOTE, QStringLiteral("Отсрочка до мая"));
    z.Update();
    // A separate object, so the values checked come from the database. The date must have survived
    // the update that changed the note.
    Zayavlenie read(contract);
    ASSERT_EQ(read.Select(), 1);
    EXPECT_EQ(read.GetField(Zayavlenie::zNOTE).toText(), QStringLiteral("Отсрочка до мая"));
    EXPECT_EQ(read.GetField(Zayavlenie::zDATE_TO), Variant(day(1, 5)));

    struct Case {
        ui::ModalResult answer;
        QStringList texts;
        bool existsAfter;
    };
    const QString ask = QStringLiteral("Удалить заявление на отсрочку?");
    // The steps share one contract and run in order: No keeps the application, Yes deletes it and
    // reports so, and a further call finds nothing. In that last step the question is not asked; a
    // single notice appears.
    const std::vector<Case> cases = {
        {ui::ModalResult::No, {ask}, true},
        {ui::ModalResult::Yes, {ask, "Заявление удалено"}, false},
        {ui::ModalResult::Yes, {"Заявление на отсрочку не составлено"}, false},
    };
    for (const Case& step : cases) {
        boxes_.shown.clear();
        boxes_.answers = {step.answer};
        Zayavlenie::scDelZayav(contract);
        EXPECT_EQ(boxes_.texts(), step.texts);
        EXPECT_EQ(Zayavlenie::scExists(contract), step.existsAfter);
    }
    // Refers to the last step, whose single box is a notice and not a question.
    EXPECT_EQ(boxes_.shown.front().type, ui::MsgType::Information);

    // In Ukrainian.
    for (const auto& [key, text] : TolvLogic::zayavlenieTexts(2)) KVLibTranslator::instance().set(key, text);
    boxes_.shown.clear();
    // The application is already gone, so this shows the notice about a missing one, now in
    // Ukrainian.
    Zayavlenie::scDelZayav(contract);
    for (const auto& [key, text] : TolvLogic::zayavlenieTexts(1)) KVLibTranslator::instance().set(key, text);
    // Checked after the Russian texts are back: these keys are loaded apart from the client texts,
    // which are what TearDown() restores.
    EXPECT_EQ(boxes_.texts(), QStringList{QStringLiteral("Заяву на відстрочку не складено")});

    // After a deletion the same contract can take a new application. The dates are left unset, so
    // a note alone is enough to insert one.
    Zayavlenie again(contract);
    again.SetField(Zayavlenie::zNOTE, QStringLiteral("ще раз"));
    again.Insert();
    again.Delete();
    EXPECT_FALSE(Zayavlenie::scExists(contract));
}

}  // namespace
