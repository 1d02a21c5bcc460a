// The signing commissions of acts and parcels: their default and copied members, checking, saving in
// the document's transaction, deleting, and the members written into a workbook at a label.

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include "ActRows.h"
#include "PenaltyContracts.h"
#include "kv_xlRep.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/support/SpreadsheetCheck.h"
#include "u_Commission.h"

using namespace acttest;
using namespace TolvLogic;

namespace {

// The act dialog's grid of the commission.
struct CommissionGrid : grid::GridView {
    // The base view and then the member source are constructed before this body runs, so the
    // address handed to setDataSource is that of a live object. It points into this grid itself
    // and holds only while the grid stays where it is.
    CommissionGrid() : GridView(grid::GridKind::Eh) { setDataSource(&source); }
    QString gridName() const override { return QStringLiteral("grCommission"); }
    QString formName() const override { return QStringLiteral("TFActForm"); }
    grid::DataSource source;
};

// Fixture that fixes the names of the company's director and chief accountant, from which a
// commission without a predecessor takes its members. Those names are stored data shared by the
// whole suite, so a test that changes them has to put them back.
class CommissionTest : public ActSuite {
protected:
    // Runs after the base set-up and stores the names that the constant defaults spells out;
    // changing one without the other breaks the tests that expect default members.
    static void SetUpTestSuite() {
        ActSuite::SetUpTestSuite();
        setCompany(QStringLiteral("Коваленко"), QStringLiteral("Петро"), QStringLiteral("Іванович"));
    }
    // Stores the director's name parts in company record 1. The accountant's parts are rewritten
    // with the same text on each call, so only the director differs between calls.
    static void setCompany(const QString& surname, const QString& name, const QString& patronymic) {
        CompanyInfo company(1);
        company.setValue(CompanyInfo::zSN_SVIS, surname);
        company.setValue(CompanyInfo::zN_SVIS, name);
        company.setValue(CompanyInfo::zMN_SVIS, patronymic);
        company.setValue(CompanyInfo::zCHACC_SN, QStringLiteral("Мельник"));
        company.setValue(CompanyInfo::zCHACC_NM, QStringLiteral("Олена"));
        company.setValue(CompanyInfo::zCHACC_MN, QStringLiteral("Степанівна"));
        company.save();
    }
    // "post:name:id set" of every member in order.
    static QString members(Commission& c) {
        QStringList out;
        // This is the commission's own dataset, not a copy, so the walk moves its cursor and
        // leaves it at the end. A test that needs a certain row must position again afterwards. A
        // member not yet stored reads "касир:Мельник О.С.", a stored one has ":id" after it.
        data::Dataset& ds = *c.getDataSet();
        for (ds.first(); !ds.eof(); ds.next()) {
            out << ds.fieldByName(QStringLiteral("POST")).asString() + u':' +
                       ds.fieldByName(QStringLiteral("NAME")).asString() +
                       (ds.fieldByName(QStringLiteral("ID")).isNull() ? QString() : QStringLiteral(":id"));
        }
        return out.join(u';');
    }
    // Reads the table by SQL instead of asking a Commission, so it shows what was really stored.
    // No transaction is passed, and the tests call it after a commit or a rollback. Columns are
    // joined by commas and rows by semicolons; an empty string means that the header has no
    // members left.
    static QString storedMembers(int headerId) {
        return tableRows(
            QStringLiteral("select POST, NAME, SORT_ORDER from COMMISSION where ID_HEADER = %1 order by "
                           "SORT_ORDER")
                .arg(headerId));
    }
    // Changes one field of one member in the commission's dataset; the database sees it only when
    // the test calls save(). Rows count from 1, so with the default members row 1 is the director
    // and row 2 the accountant. The cursor stays on the edited row.
    static void edit(Commission& c, int row, const char* field, const QString& value) {
        data::Dataset& ds = *c.getDataSet();
        ds.setRecNo(row);
        ds.edit();
        ds.fieldByName(QString::fromLatin1(field)).setValue(value);
        ds.post();
    }
    // Appends a member with a post and a name only. ID and SORT_ORDER are left to save(): a third
    // member appended this way is stored with order 2, since the stored order counts from 0.
    static void add(Commission& c, const QString& post, const QString& name) {
        data::Dataset& ds = *c.getDataSet();
        ds.append();
        ds.fieldByName(QStringLiteral("POST")).setValue(post);
        ds.fieldByName(QStringLiteral("NAME")).setValue(name);
        ds.post();
    }
    // Gives a branch with a number not used before in this run: 41 on the first call, then 42 and
    // so on. A new act copies the newest commission of its branch and type, so a branch shared
    // between tests would bring one test's members into another.
    static int newBranch() {
        static int number = 40;
        return contracttest::newBranch(++number, QStringLiteral("Філія"), false);
    }

    // What a commission holds when there is nothing to copy: "Коваленко", "Петро", "Іванович"
    // becomes "Коваленко П.І.". There is no ":id" because such members are not stored yet.
    const QString defaults = QStringLiteral("директор:Коваленко П.І.;гл.бухгалтер:Мельник О.С.");
};

TEST_F(CommissionTest, ANewActStartsFromTheNewestCommissionOfItsBranchAndType) {
    const int branch = newBranch();
    const int otherBranch = newBranch();
    // The document id -1 stands for an act that has not been stored yet. The real id has to be
    // given with setDocId before save(), because save() writes it into the header.
    Commission first(branch, -1, QStringLiteral("ACT"), QStringLiteral("GOLD"), transaction.get());
    EXPECT_EQ(members(first), defaults);
    edit(first, 1, "NAME", QStringLiteral("Бондар В. В."));
    add(first, QStringLiteral("оцінювач"), QStringLiteral("Ткач Г. М."));
    first.setDocId(501);
    ASSERT_TRUE(first.save());
    commit();
    // Kept as text so that it can be compared again after three more commissions, one of them
    // copied from this one, have been saved.
    const QString firstStored = storedMembers(first.headerId());
    EXPECT_EQ(firstStored,
              QStringLiteral("директор,Бондар В. В.,0;гл.бухгалтер,Мельник О.С.,1;оцінювач,Ткач Г. М.,2"));
    EXPECT_EQ(tableRows(QStringLiteral(
                            "select TABLE_DOC, ID_FILIAL, ID_DOC, CODE from COMMISSION_HEADER where ID = %1")
                            .arg(first.headerId())),
              QStringLiteral("ACT,%1,501,GOLD").arg(branch));

    struct Case {
        const char* name;
        int branch;
        const char* code;
        QString members;
    };
    // Both the branch and the type code must match for a copy; a difference in either one gives
    // the defaults. The first case saves a newer GOLD commission for the branch, which the two
    // later cases do not match either.
    const Case cases[] = {
        {.name = "the same branch and type: copies",
         .branch = branch,
         .code = "GOLD",
         .members = QStringLiteral("директор:Бондар В. В.;гл.бухгалтер:Мельник О.С.;оцінювач:Ткач Г. М.")},
        {.name = "another type", .branch = branch, .code = "TECH", .members = defaults},
        {.name = "another branch", .branch = otherBranch, .code = "GOLD", .members = defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Commission next(c.branch, -1, QStringLiteral("ACT"), QString::fromLatin1(c.code), transaction.get());
        EXPECT_EQ(members(next), c.members);
        // Copying takes over the members but not the header: the id stays -1 until save() creates
        // a header of its own.
        EXPECT_EQ(next.headerId(), -1);
        next.setDocId(502);
        ASSERT_TRUE(next.save());
        EXPECT_NE(next.headerId(), first.headerId());
        EXPECT_EQ(scalar(QStringLiteral(
                             "select count(*) as V from COMMISSION where ID_HEADER = %1 and ID in (select ID "
                             "from COMMISSION where ID_HEADER = %2)")
                             .arg(next.headerId())
                             .arg(first.headerId()))
                      .toInt(),
                  0);
    }
    commit();
    // If a copy had kept the ids of its source members, saving it would have changed or moved the
    // rows of the first act. The unchanged text shows that it did not.
    EXPECT_EQ(storedMembers(first.headerId()), firstStored);

    // Reopened, a stored act shows exactly its own members in their order.
    Commission again(branch, 501, QStringLiteral("ACT"), QStringLiteral("GOLD"), transaction.get());
    // By now act 502 has a newer commission with the same branch and type. Getting the first
    // header back shows that a known document id is looked up by itself, before any search for the
    // newest commission.
    EXPECT_EQ(again.headerId(), first.headerId());
    EXPECT_EQ(members(again),
              QStringLiteral("директор:Бондар В. В.:id;гл.бухгалтер:Мельник О.С.:id;оцінювач:Ткач Г. "
                             "М.:id"));
}

TEST_F(CommissionTest, AParcelsCommissionIsFoundByItsTableAndId) {
    // A parcel's commission is made without a branch and a type code. The branch reads as -1 in
    // the object, and both columns are stored empty, which is why the expected row is
    // "PARCEL,,9001,".
    Commission parcel(9001, QStringLiteral("PARCEL"), transaction.get());
    EXPECT_EQ(parcel.branchId(), -1);
    edit(parcel, 2, "POST", QStringLiteral("касир"));
    ASSERT_TRUE(parcel.save());
    commit();
    EXPECT_EQ(tableRows(QStringLiteral(
                            "select TABLE_DOC, ID_FILIAL, ID_DOC, CODE from COMMISSION_HEADER where ID = %1")
                            .arg(parcel.headerId())),
              QStringLiteral("PARCEL,,9001,"));
    Commission reopened(9001, QStringLiteral("PARCEL"), transaction.get());
    EXPECT_EQ(reopened.headerId(), parcel.headerId());
    EXPECT_EQ(members(reopened), QStringLiteral("директор:Коваленко П.І.:id;касир:Мельник О.С.:id"));
    // A new parcel copies the newest parcel's members.
    Commission next(9002, QStringLiteral("PARCEL"), transaction.get());
    EXPECT_EQ(members(next), QStringLiteral("директор:Коваленко П.І.;касир:Мельник О.С."));

    // The second call returns false because the first has already removed the header, and the same
    // transaction sees that before the commit. For a parcel the branch is passed as -1.
    EXPECT_TRUE(Commission::scDelete(-1, 9001, QStringLiteral("PARCEL"), transaction.get()));
    EXPECT_FALSE(Commission::scDelete(-1, 9001, QStringLiteral("PARCEL"), transaction.get()));
    commit();
    EXPECT_EQ(storedMembers(parcel.headerId()), QString());
}

TEST_F(CommissionTest, AnIncompleteMemberStopsTheSaveAtThatMember) {
    struct Case {
        const char* name;
        const char* field;
        QString message;
    };
    const Case cases[] = {
        {.name = "no post",
         .field = "POST",
         .message = QStringLiteral("Не задано значение поля 'Должность'")},
        {.name = "no name", .field = "NAME", .message = QStringLiteral("Не задано значение поля 'ФИО'")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new branch for each case makes the commission start from the two complete default
        // members, so the blanked field is the only thing wrong.
        Commission commission(newBranch(), -1, QStringLiteral("ACT"), QStringLiteral("GOLD"),
                              transaction.get());
        CommissionGrid grid;
        commission.bindGridEh(&grid);
        edit(commission, 2, c.field, QString());
        // Moves the cursor off the incomplete member. Only then does finding it on row 2
        // afterwards prove that save() itself went there.
        commission.getDataSet()->first();
        commission.setDocId(601);
        ui::ScriptedDialogs dialogs;
        // Declared after the scripted dialogs and therefore destroyed first, so the dialogs
        // outlive the scope that points to them.
        ui::ScopedDialogs scope(&dialogs);
        EXPECT_FALSE(commission.save());
        // Comparing the whole list also proves that just one message was shown. It is an ASSERT
        // because the next check reads the first dialog.
        ASSERT_EQ(dialogs.texts(), QStringList{c.message});
        EXPECT_EQ(dialogs.shown[0].type, ui::MsgType::Error);
        EXPECT_EQ(commission.getDataSet()->recNo(), 2);
        EXPECT_EQ(commission.headerId(), -1);
        // Counted in the document's own transaction: a header inserted but not committed would be
        // visible only there.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) as V from COMMISSION_HEADER where ID_DOC = 601"),
                         transaction.get())
                      .toInt(),
                  0);
    }
}

TEST_F(CommissionTest, ADirectorWithoutPatronymicHasOneInitial) {
    setCompany(QStringLiteral("Коваленко"), QStringLiteral("Петро"), QString());
    Commission commission(newBranch(), -1, QStringLiteral("ACT"), QStringLiteral("GOLD"), transaction.get());
    // The full name is put back before the check, so later tests get it even if the check fails.
    // The commission keeps "Коваленко П." because it took the name when it was constructed.
    setCompany(QStringLiteral("Коваленко"), QStringLiteral("Петро"), QStringLiteral("Іванович"));
    EXPECT_EQ(members(commission), QStringLiteral("директор:Коваленко П.;гл.бухгалтер:Мельник О.С."));
}

TEST_F(CommissionTest, RemovedMembersGoWithTheDocumentsTransaction) {
    const int branch = newBranch();
    Commission commission(branch, -1, QStringLiteral("ACT"), QStringLiteral("TECH"), transaction.get());
    commission.setDocId(701);
    ASSERT_TRUE(commission.save());
    commit();
    const int header = commission.headerId();

    {
        SCOPED_TRACE("a stored member removed, saved, rolled back: still there");
        // Opened anew inside the block, so the removal is remembered by this object only and the
        // later blocks start from what is stored.
        Commission stored(branch, 701, QStringLiteral("ACT"), QStringLiteral("TECH"), transaction.get());
        stored.getDataSet()->last();
        stored.getDataSet()->remove();
        ASSERT_TRUE(stored.save());
        // Asked inside the document's transaction, where the delete is already visible: two
        // members less one leaves 1.
        EXPECT_EQ(
            scalar(QStringLiteral("select count(*) as V from COMMISSION where ID_HEADER = %1").arg(header),
                   transaction.get())
                .toInt(),
            1);
        // A rollback ends the transaction, and it has to be started again before the following
        // blocks can use it.
        transaction->rollback();
        transaction->start();
        EXPECT_EQ(storedMembers(header),
                  QStringLiteral("директор,Коваленко П.І.,0;гл.бухгалтер,Мельник О.С.,1"));
    }
    {
        SCOPED_TRACE("one added, saved, removed, saved, committed: gone");
        Commission stored(branch, 701, QStringLiteral("ACT"), QStringLiteral("TECH"), transaction.get());
        add(stored, QStringLiteral("оцінювач"), QStringLiteral("Ткач Г. М."));
        ASSERT_TRUE(stored.save());
        stored.getDataSet()->last();
        // After save() the dataset row itself must carry its new ID. Without it the removal below
        // would have no key to delete by, and the stored row would stay.
        ASSERT_FALSE(stored.getDataSet()->fieldByName(QStringLiteral("ID")).isNull());
        stored.getDataSet()->remove();
        ASSERT_TRUE(stored.save());
        commit();
        EXPECT_EQ(storedMembers(header),
                  QStringLiteral("директор,Коваленко П.І.,0;гл.бухгалтер,Мельник О.С.,1"));
    }
    {
        SCOPED_TRACE("removing one only just added deletes nothing");
        Commission stored(branch, 701, QStringLiteral("ACT"), QStringLiteral("TECH"), transaction.get());
        add(stored, QStringLiteral("оцінювач"), QStringLiteral("Ткач Г. М."));
        stored.getDataSet()->last();
        stored.getDataSet()->remove();
        // A member without an ID has no row in the table, so removing it must leave no key for
        // save() to delete.
        EXPECT_TRUE(stored.getDeletedKeys().empty());
        ASSERT_TRUE(stored.save());
        commit();
        EXPECT_EQ(storedMembers(header),
                  QStringLiteral("директор,Коваленко П.І.,0;гл.бухгалтер,Мельник О.С.,1"));
    }
    // Deleting the act's header takes its members along.
    EXPECT_TRUE(Commission::scDelete(branch, 701, QStringLiteral("ACT"), transaction.get()));
    commit();
    EXPECT_EQ(storedMembers(header), QString());
}

TEST_F(CommissionTest, MembersPrintedAtALabelFillARowEach) {
    Commission commission(newBranch(), -1, QStringLiteral("ACT"), QStringLiteral("GOLD"), transaction.get());
    add(commission, QStringLiteral("оцінювач"), QStringLiteral("Ткач Г. М."));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("commission.xlsx"));
    const QString bare = dir.filePath(QStringLiteral("bare.xlsx"));
    {
        // The template is one row: the label in B3, a neighbouring text in C3 and an END mark
        // right below in B4, which shows whether rows are inserted or overwritten.
        ExcelReport::ExcelManagerNative writer;
        writer.setCellValue(QStringLiteral("$A$1"), QStringLiteral("Акт"));
        writer.setCellValue(QStringLiteral("$B$3"), QStringLiteral("COMMISSION"));
        writer.setCellValue(QStringLiteral("$C$3"), QStringLiteral("підпис"));
        writer.setCellValue(QStringLiteral("$B$4"), QStringLiteral("END"));
        // The commission has not been saved at this point, so the members printed come from its
        // dataset and not from the table.
        commission.outToExcel(writer, 2, QStringLiteral("COMMISSION"));
        writer.save(file, false);
    }
    {
        // Here the label is absent. The output then has nowhere to go and must leave the sheet as
        // it was.
        ExcelReport::ExcelManagerNative writer;
        writer.setCellValue(QStringLiteral("$B$4"), QStringLiteral("END"));
        commission.outToExcel(writer, 2, QStringLiteral("COMMISSION"));
        writer.save(bare, false);
    }
    QString error;
    const QJsonObject cells =
        tolvtest::openpyxlDump(file, &error)[QStringLiteral("sheets")][0][QStringLiteral("cells")].toObject();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const auto text = [&](const char* cell) {
        return cells[QString::fromLatin1(cell)].toArray()[0].toString();
    };
    struct Expected {
        const char* cell;
        QString text;
    };
    // Three members need two rows more than the template has, so END moves from B4 to B6. The
    // inserted rows repeat the neighbouring text of C3. The post takes the label's column and the
    // name goes three columns to the right, from B to E.
    const Expected expected[] = {
        {"A1", QStringLiteral("Акт")},
        {"B3", QStringLiteral("директор")},
        {"E3", QStringLiteral("Коваленко П.І.")},
        {"B4", QStringLiteral("гл.бухгалтер")},
        {"E4", QStringLiteral("Мельник О.С.")},
        {"B5", QStringLiteral("оцінювач")},
        {"E5", QStringLiteral("Ткач Г. М.")},
        {"C3", QStringLiteral("підпис")},
        {"C4", QStringLiteral("підпис")},
        {"C5", QStringLiteral("підпис")},
        {"B6", QStringLiteral("END")},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.cell);
        EXPECT_EQ(text(e.cell), e.text);
    }
    const QJsonObject bareCells =
        tolvtest::openpyxlDump(bare, &error)[QStringLiteral("sheets")][0][QStringLiteral("cells")].toObject();
    // Comparing the list of cells, and not just their text, shows that nothing was added anywhere
    // and that END was not moved.
    EXPECT_EQ(bareCells.keys(), QStringList{QStringLiteral("B4")});
}

TEST_F(CommissionTest, TheCommissionerIsGivenOnlyWithNameAndContract) {
    // The inner parentheses are needed because the preprocessor would otherwise split the braced
    // list at its commas into several macro arguments. Of the three values only the two texts
    // count: the next case has 2.5 as well and is still not given.
    EXPECT_TRUE((
        Commissioner{QStringLiteral("ТОВ «Ломбард»"), QStringLiteral("№ 5 від 01.02.2009"), 2.5f}.isGiven()));
    EXPECT_FALSE((Commissioner{QStringLiteral("ТОВ «Ломбард»"), QString(), 2.5f}.isGiven()));
    EXPECT_FALSE((Commissioner{QString(), QStringLiteral("№ 5"), 0}.isGiven()));
}

}  // namespace
