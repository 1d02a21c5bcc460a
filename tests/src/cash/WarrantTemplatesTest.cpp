/*
 * Exercises warrant templates against a test database, through the editable directory list and
 * through single records loaded by ID or by code. A test first fixes the interface language with a
 * settings file of its own, then makes the list or record, which picks its texts by that language.
 * Edits go through the list's dataset as edit or append, field changes and post, and they stay in
 * the list's transaction until commit. Stored rows are read back by separate queries, so a test
 * commits or rolls back before it looks at them. The helpers of a test share one list and one
 * settings file.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QThread>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "CashRows.h"
#include "PenaltyWarrantTemplates.h"
#include "kv_FbQueryGod.h"
#include "kv_settingsFile.h"
#include "platform/fb/Query.h"
#include "tests/support/ErrorText.h"

using core::Variant;
using namespace contracttest;
using namespace cashtest;
using TolvLogic::DirWarrantes;
using TolvLogic::DirWarrantInfo;
using tolvtest::errorText;

namespace {

// With one-digit languages the result has the same length whatever the language, and the in-place
// rewrite of the settings file below relies on that.
QByteArray languageIni(int language) {
    return "[LANG_MASTER]\r\ninterfeyce_lang=" + QByteArray::number(language) + "\r\n";
}

class TemplatesTest : public ContractSuite {
protected:
    void SetUp() override { useLanguage(1); }
    // The list goes first, while the settings file it was made under is still there. Text rows
    // point to their template through ID_REC, so they are deleted before the template row itself.
    void TearDown() override {
        list_.reset();
        settings_.reset();
        for (int id : coded_) {
            for (const char* sql : {"delete from DIR_WARRANTES_LANGS where ID_REC = %1",
                                    "delete from DIR_WARRANTES where ID = %1"})
                udb::execSql(QString::fromLatin1(sql).arg(id));
        }
        ContractSuite::TearDown();
    }
    // Lists and records read the language when they are made.
    void useLanguage(int language) {
        // The old file object is destroyed before the new one is built. With the assignment alone
        // the new constructor would run first and the old destructor after it, and that late
        // clean-up could undo the new settings.
        settings_.reset();
        settings_ = std::make_unique<OwnSettingsFile>(languageIni(language));
    }
    // The directory, open on its own transaction.
    DirWarrantes& openList() {
        // A second call replaces the list and its dataset, so references from rows() taken earlier
        // no longer hold. The check is an EXPECT because an ASSERT returns without a value and
        // cannot stand in a function that returns a reference.
        list_ = std::make_unique<DirWarrantes>();
        EXPECT_TRUE(list_->open());
        return *list_;
    }
    // Needs a list made beforehand, by openList() or by the test itself; list_ is null until then.
    data::Dataset& rows() { return *list_->getDataSet(); }
    void commit() { list_->getTransaction()->commit(); }
    // A failed ASSERT here leaves only this helper: the test is marked as failed but goes on, with
    // the dataset not on the wanted row.
    void moveTo(int id) { ASSERT_TRUE(rows().locate(QStringLiteral("ID"), id)) << id; }
    QString value(const char* field) { return rows().fieldByName(QString::fromLatin1(field)).asString(); }
    // Changes the current row's pending values only, so it belongs between edit() or append() and
    // post().
    void set(const char* field, const Variant& v) {
        rows().fieldByName(QString::fromLatin1(field)).setValue(v);
    }

    // The stored texts of a template by language.
    static std::map<int, std::pair<QString, QString>> texts(int id) {
        // The key is ID_LANG and the pair holds FOUNDATION first, OPERATION_SUBJECT second. A
        // language without a text row has no entry, so the map's size tells how many languages are
        // stored.
        std::map<int, std::pair<QString, QString>> result;
        ufb::AutoQuery q(
            QStringLiteral("select ID_LANG, FOUNDATION, OPERATION_SUBJECT from DIR_WARRANTES_LANGS "
                           "where ID_REC = ") +
                QString::number(id),
            nullptr);
        for (q->open(); !q->eof(); q->next()) {
            result[q->field(0)->asInteger()] = {q->field(1)->asString(), q->field(2)->asString()};
        }
        return result;
    }

    std::unique_ptr<OwnSettingsFile> settings_;
    std::unique_ptr<DirWarrantes> list_;
    // Templates of the test with a code: a later test that loads a template by its code would find
    // them, so they go when the test ends.
    std::vector<int> coded_;
};

TEST_F(TemplatesTest, AutomaticTemplatesLoadByTheirExactCode) {
    DirWarrantInfo sale;
    // The code is matched with its case: the upper-case form loads a row, while the same letters
    // in lower case raise an error that quotes the code as it was given.
    sale.loadAutoWarrant(QStringLiteral("RECEIPT_SALE"));
    EXPECT_GT(sale.GetField(DirWarrantInfo::dID).toInt(), 0);
    EXPECT_EQ(sale.GetField(DirWarrantInfo::dCODE).toText(), QStringLiteral("RECEIPT_SALE"));
    EXPECT_FALSE(sale.getFoundation().isEmpty());

    DirWarrantInfo other;
    EXPECT_EQ(errorText([&] { other.loadAutoWarrant(QStringLiteral("receipt_sale")); }),
              QStringLiteral("Невозможно загрузить автоматический ордер receipt_sale"));
}

TEST_F(TemplatesTest, TextsAreThoseOfTheInterfaceLanguageOrElseOfTheOther) {
    // The last two arguments are the subjects for languages 1 and 2, and nullopt leaves that
    // language without a text row. The three templates thus cover both texts, one text and none.
    const int both =
        newTemplate(0, QStringLiteral("301"), QStringLiteral("Принято от"), QStringLiteral("Прийнято від"));
    const int ukOnly =
        newTemplate(0, QStringLiteral("302"), std::nullopt, QStringLiteral("Тільки українською"));
    const int none = newTemplate(0, QStringLiteral("303"), std::nullopt, std::nullopt);
    struct Case {
        int language;
        int id;
        QString subject;
    };
    // For ukOnly, language 1 finds no text of its own and falls back to the one of language 2, so
    // both languages expect the same subject. With no text rows at all the subject is empty.
    const Case cases[] = {
        {.language = 1, .id = both, .subject = QStringLiteral("Принято от")},
        {.language = 2, .id = both, .subject = QStringLiteral("Прийнято від")},
        {.language = 1, .id = ukOnly, .subject = QStringLiteral("Тільки українською")},
        {.language = 2, .id = ukOnly, .subject = QStringLiteral("Тільки українською")},
        {.language = 1, .id = none, .subject = QString()},
        {.language = 2, .id = none, .subject = QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        useLanguage(c.language);
        DirWarrantInfo info;
        info.SetKey(QStringLiteral("ID"), c.id);
        // One row is expected even for the template without texts: missing texts must not hide the
        // template itself.
        ASSERT_EQ(info.Select(), 1);
        EXPECT_EQ(info.getOperationSubject(), c.subject);
        // newTemplate derives the ground from the subject by adding this suffix, so the comparison
        // also shows that both texts come from the same language row.
        EXPECT_EQ(info.getFoundation(),
                  c.subject.isEmpty() ? QString() : c.subject + QStringLiteral(" (підстава)"));
    }
}

TEST_F(TemplatesTest, TheLanguageFollowsEveryRewriteOfTheSettingsFile) {
    // Rewritten in place (the same size: only its time tells) and written whole to a new file put in
    // its place, the file's language is the one the next read finds.
    const QString path = utl::SettingsFile::fileName();
    // Writes the settings file behind the reader's back in one of two ways. With replace, the
    // content is completed under a second name and then renamed over the path; otherwise the
    // existing file is overwritten from its start.
    const auto rewrite = [&](const QByteArray& content, bool replace) {
        // Past the coarsest clock tick a file's change time is kept in.
        QThread::msleep(30);
        if (replace) {
            QFile written(path + QStringLiteral(".new"));
            ASSERT_TRUE(written.open(QIODevice::WriteOnly));
            written.write(content);
            written.close();
            ASSERT_TRUE(std::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                                    QFile::encodeName(path).constData()) == 0);
        } else {
            // ReadWrite keeps the old content, where WriteOnly would truncate the file first.
            // Nothing is cut off, so new content must be at least as long as the old, and here the
            // two differ in a single digit.
            QFile written(path);
            ASSERT_TRUE(written.open(QIODevice::ReadWrite));
            written.write(content);
            written.close();
        }
    };
    // Asked twice with no change in between: the repeated read must give the same answer as the
    // first.
    EXPECT_EQ(DirWarrantInfo::scTextsLanguage(), 1);
    EXPECT_EQ(DirWarrantInfo::scTextsLanguage(), 1);
    rewrite(languageIni(2), false);
    EXPECT_EQ(DirWarrantInfo::scTextsLanguage(), 2);
    rewrite(languageIni(1), true);
    EXPECT_EQ(DirWarrantInfo::scTextsLanguage(), 1);
    // The extra line end makes this file two bytes longer than the one it replaces, so here the
    // size changes along with the language.
    rewrite(languageIni(2) + "\r\n", true);
    EXPECT_EQ(DirWarrantInfo::scTextsLanguage(), 2);
    useLanguage(1);
    EXPECT_EQ(DirWarrantInfo::scTextsLanguage(), 1);
}

TEST_F(TemplatesTest, AutomaticCodesShowTheirCaptions) {
    // The last two entries expect no caption: a code in the wrong case is not taken for the
    // automatic one, and a template without a code has nothing to show.
    const std::pair<const char*, const char16_t*> captions[] = {
        {"RECEIPT_DEPOSIT", u"Авт - возврат займов"},
        {"RECEIPT_PERCENT", u"Авт - оплата процентов"},
        {"RECEIPT_PENALTY", u"Авт - оплата пени"},
        {"RECEIPT_SALE", u"Авт - реализация залога"},
        {"RECEIPT_SERVICE", u"Авт - оплата доп. услуг"},
        {"EXPENSE_SERVICE", u"Авт - возврат по доп. услугам"},
        {"RECEIPT_STORAGE", u"Авт - оплата хранения предметов залога"},
        {"EXPENSE_DEPOSIT", u"Авт - выдача займов"},
        {"receipt_sale", u""},
        {"", u""},
    };
    // Remembered in coded_ so that TearDown deletes it; the template added next has no code and
    // needs no such entry.
    coded_.push_back(newTemplate(0, QStringLiteral("304"), QStringLiteral("Код не той"), std::nullopt,
                                 QStringLiteral("receipt_sale")));
    newTemplate(0, QStringLiteral("304"), QStringLiteral("Без кода"), std::nullopt);
    openList();
    std::set<QString> seen;
    for (rows().first(); !rows().eof(); rows().next()) {
        seen.insert(value("CODE"));
        // Stays false for a code that the table above does not list, so an automatic template
        // added to the database needs a caption here too.
        bool known = false;
        for (const auto& [code, caption] : captions) {
            if (value("CODE") != QString::fromLatin1(code)) continue;
            known = true;
            EXPECT_EQ(value("CODE_STR"), QString::fromUtf16(caption)) << code;
        }
        EXPECT_TRUE(known) << value("CODE").toStdString();
    }
    // The other direction: a listed code that no row carries would otherwise have its caption pass
    // without being compared.
    for (const auto& [code, caption] : captions)
        EXPECT_TRUE(seen.count(QString::fromLatin1(code))) << "[" << code << "]";
}

TEST_F(TemplatesTest, AutomaticTemplatesAreNeverDeletedUserTemplatesGoWithTheirTexts) {
    const int user =
        newTemplate(1, QStringLiteral("305"), QStringLiteral("Выдано"), QStringLiteral("Видано"));
    DirWarrantInfo sale;
    sale.loadAutoWarrant(QStringLiteral("RECEIPT_SALE"));
    const int automatic = sale.GetField(DirWarrantInfo::dID).toInt();
    openList();

    // The refused delete must leave the dataset usable, since the same list then moves to the
    // user's template and deletes that one.
    moveTo(automatic);
    EXPECT_EQ(errorText([&] { rows().remove(); }), QStringLiteral("Невозможно удалить автоматический ордер"));
    moveTo(user);
    rows().remove();
    commit();
    EXPECT_EQ(
        scalar(QStringLiteral("select count(*) as V from DIR_WARRANTES where ID = %1").arg(user)).toInt(), 0);
    EXPECT_TRUE(texts(user).empty());
    // The commit kept the user's delete and took nothing from the automatic template, whose texts
    // in both languages are still stored.
    EXPECT_EQ(texts(automatic).size(), 2u);
}

TEST_F(TemplatesTest, AnAutomaticTemplateKeepsItsTypeWhileItsAccountAndTextsChange) {
    DirWarrantInfo storage;
    storage.loadAutoWarrant(QStringLiteral("RECEIPT_STORAGE"));
    const int id = storage.GetField(DirWarrantInfo::dID).toInt();
    const int type = storage.GetField(DirWarrantInfo::dW_TYPE).toInt();
    openList();
    moveTo(id);
    // The type is flipped by 1 - type, so a stored 0 is posted as 1 and the other way round. The
    // post succeeds and drops that one change, while account and text are written.
    rows().edit();
    set("W_TYPE", 1 - type);
    set("ACCOUNT_NUMBER", QStringLiteral("377/2"));
    set("FOUNDATION", QStringLiteral("Плата за зберігання"));
    rows().post();
    commit();
    EXPECT_EQ(scalar(QStringLiteral("select W_TYPE as V from DIR_WARRANTES where ID = %1").arg(id)).toInt(),
              type);
    EXPECT_EQ(scalar(QStringLiteral("select ACCOUNT_NUMBER as V from DIR_WARRANTES where ID = %1").arg(id))
                  .toText(),
              QStringLiteral("377/2"));
    // The entry is 1 because SetUp chose language 1. If that row were missing, the index would
    // yield an empty pair and the comparison would fail.
    EXPECT_EQ(texts(id)[1].first, QStringLiteral("Плата за зберігання"));
}

TEST_F(TemplatesTest, EditingARowShownFromTheOtherLanguageAddsARowInTheInterfaceLanguage) {
    const int id = newTemplate(0, QStringLiteral("306"), std::nullopt, QStringLiteral("Від клієнта"));
    openList();
    moveTo(id);
    // ID_LANG names the language of the text row being shown, which is 2 here although the
    // interface language is 1.
    EXPECT_EQ(value("ID_LANG"), QStringLiteral("2"));
    rows().edit();
    set("OPERATION_SUBJECT", QStringLiteral("От клиента"));
    rows().post();
    // After the post the row already shows the new text row of language 1, before any commit. The
    // text of language 2 is kept beside it, which the two stored entries below confirm.
    EXPECT_EQ(value("ID_LANG"), QStringLiteral("1"));
    commit();
    auto stored = texts(id);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].second, QStringLiteral("От клиента"));
    EXPECT_EQ(stored[2].second, QStringLiteral("Від клієнта"));
    EXPECT_EQ(stored[2].first, QStringLiteral("Від клієнта (підстава)"));
}

// A text with an apostrophe travels as a parameter: stored and read back as typed, in a new template
// and in an edit.
TEST_F(TemplatesTest, TextsWithApostrophesAreStoredIntact) {
    const QString subject = QStringLiteral("Прийнято від Мар'яни");
    openList();
    rows().append();
    set("FOUNDATION", QStringLiteral("Внесок 'готівкою'"));
    set("OPERATION_SUBJECT", subject);
    set("ACCOUNT_NUMBER", QStringLiteral("301"));
    set("W_TYPE", 0);
    rows().post();
    // The ID is readable as soon as the row is posted, without a commit or a reopened list.
    const int id = rows().fieldByName(QStringLiteral("ID")).value().toInt();
    EXPECT_EQ(value("OPERATION_SUBJECT"), subject);
    commit();
    auto stored = texts(id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[1], std::make_pair(QStringLiteral("Внесок 'готівкою'"), subject));

    // A new list reads the template back from the database, so the edit starts from the stored
    // text and not from values left over from the append.
    openList();
    moveTo(id);
    rows().edit();
    set("OPERATION_SUBJECT", subject + QStringLiteral(" і Д'Артаньяна"));
    rows().post();
    commit();
    EXPECT_EQ(texts(id)[1].second, subject + QStringLiteral(" і Д'Артаньяна"));
    DirWarrantInfo info;
    info.SetKey(QStringLiteral("ID"), id);
    ASSERT_EQ(info.Select(), 1);
    EXPECT_EQ(info.getOperationSubject(), subject + QStringLiteral(" і Д'Артаньяна"));
}

// The new template's texts go to its own row, even while an older template lacks a text row.
TEST_F(TemplatesTest, ANewTemplateGetsItsOwnTextsOnlyInTheInterfaceLanguage) {
    const int older = newTemplate(1, QStringLiteral("307"), std::nullopt, std::nullopt);
    useLanguage(2);
    openList();
    rows().append();
    set("FOUNDATION", QStringLiteral("Нова підстава"));
    set("OPERATION_SUBJECT", QStringLiteral("Новий отримувач"));
    set("ACCOUNT_NUMBER", QStringLiteral("308"));
    set("W_TYPE", 1);
    rows().post();
    const int id = rows().fieldByName(QStringLiteral("ID")).value().toInt();
    // IDs grow, so the new template sorts after the older one. Text rows attached to the wrong
    // template would show up in the two checks of texts() below.
    EXPECT_GT(id, older);
    EXPECT_EQ(value("OPERATION_SUBJECT"), QStringLiteral("Новий отримувач"));  // the newest row, shown last
    commit();
    auto stored = texts(id);
    // Only language 2, the interface language at the time of the append, gets a row; no copy is
    // made for language 1.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[2], std::make_pair(QStringLiteral("Нова підстава"), QStringLiteral("Новий отримувач")));
    EXPECT_TRUE(texts(older).empty());
    EXPECT_EQ(scalar(QStringLiteral("select ACCOUNT_NUMBER as V from DIR_WARRANTES where ID = %1").arg(id))
                  .toText(),
              QStringLiteral("308"));
}

// A template and its texts are one change of the directory's transaction: a rollback leaves neither.
TEST_F(TemplatesTest, ATemplateAndItsTextsRollBackTogether) {
    openList();
    rows().append();
    set("FOUNDATION", QStringLiteral("Скасовано"));
    set("OPERATION_SUBJECT", QStringLiteral("Нікому"));
    set("ACCOUNT_NUMBER", QStringLiteral("312"));
    set("W_TYPE", 1);
    rows().post();
    // The ID is taken before the rollback, because it is the only handle for looking up the rows
    // that must be gone.
    const int id = rows().fieldByName(QStringLiteral("ID")).value().toInt();
    list_->getTransaction()->rollback();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from DIR_WARRANTES where ID = %1").arg(id)).toInt(),
              0);
    EXPECT_TRUE(texts(id).empty());
}

TEST_F(TemplatesTest, TypeFilterListsOnlyUserTemplatesOfTheTypeWithTheLanguageFallback) {
    const int expenseRu = newTemplate(1, QStringLiteral("309"), QStringLiteral("Выдано"), std::nullopt);
    const int expenseUk = newTemplate(1, QStringLiteral("310"), std::nullopt, QStringLiteral("Видано"));
    const int receipt =
        newTemplate(0, QStringLiteral("311"), QStringLiteral("Принято"), QStringLiteral("Прийнято"));
    // In each round one of the two expense templates is shown through the fallback: expenseUk when
    // the language is 1, expenseRu when it is 2. The expected texts are therefore the same in both
    // rounds.
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        useLanguage(language);
        list_ = std::make_unique<DirWarrantes>();
        list_->setTypeFilter(1, false);
        ASSERT_TRUE(list_->open());
        std::map<int, QString> listed;
        for (rows().first(); !rows().eof(); rows().next()) {
            EXPECT_EQ(value("W_TYPE"), QStringLiteral("1"));
            EXPECT_EQ(value("CODE"), QString());
            listed[rows().fieldByName(QStringLiteral("ID")).value().toInt()] = value("OPERATION_SUBJECT");
        }
        EXPECT_EQ(listed[expenseRu], QStringLiteral("Выдано"));
        EXPECT_EQ(listed[expenseUk], QStringLiteral("Видано"));
        // count() looks without inserting, whereas listed[...] would add an empty entry for a
        // template that is not there.
        EXPECT_FALSE(listed.count(receipt));

        // The second argument switches from user templates to automatic ones. The list is closed
        // and opened again so that its query runs with the new filter.
        list_->setTypeFilter(1, true);
        list_->close();
        ASSERT_TRUE(list_->open());
        int automatic = 0;
        for (rows().first(); !rows().eof(); rows().next(), ++automatic) {
            EXPECT_EQ(value("W_TYPE"), QStringLiteral("1"));
            EXPECT_NE(value("CODE"), QString());
        }
        EXPECT_EQ(automatic, 2);  // EXPENSE_DEPOSIT and EXPENSE_SERVICE
    }
}

TEST_F(TemplatesTest, OrderTypesAreNamedInTheInterfaceLanguage) {
    for (const auto& [language, expense] : {std::pair{1, u"Расходный"}, std::pair{2, u"Видатковий"}}) {
        useLanguage(language);
        TolvLogic::WarrantTypes types;
        ASSERT_TRUE(types.open());
        // ID 1 is the expense type, the same number that W_TYPE holds in the templates. Its name
        // is read after useLanguage(), since the list of types is made under that language.
        ASSERT_TRUE(types.getDataSet()->locate(QStringLiteral("ID"), 1));
        EXPECT_EQ(types.getDataSet()->fieldByName(QStringLiteral("W_TYPE")).asString(),
                  QString::fromUtf16(expense));
    }
}

}  // namespace
