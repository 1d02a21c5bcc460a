#include "u_Importer.h"

#include <QFile>

#include <algorithm>
#include <set>

#include "kv_DBRecord.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_StlUtl.h"
#include "kv_Translator.h"
#include "kv_UnitOfWork.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Transaction.h"
#include "platform/os/Program.h"

namespace ExportImport {

using core::Variant;

namespace {

const kvtr::Text kTexts[] = {
    {"u_ExportImport.Importer.checkBeforeImport.Exception", u"Невозможно выполнить импорт",
     u"Неможливо виконати імпорт"},
    {"u_ExportImport.Importer.checkBeforeImport.Exception1_1",
     u", т.к. экспорт данных произведен \nиз другой версии программы.\n",
     u", бо експорт даних здійснено \nз іншої версії програми.\n"},
    {"u_ExportImport.Importer.checkBeforeImport.Exception1_2", u"   Версия этой программы: ",
     u"   Версія цієї програми: "},
    {"u_ExportImport.Importer.checkBeforeImport.Exception1_3",
     u"   Версия программы из которой произведен импорт: ", u"   Версія програми, з якої здійснено імпорт: "},
    {"u_ExportImport.Importer.checkBeforeImport.Exception2_1",
     u", т.к. отсутствует уникальный номер для филиала.", u", бо відсутній унікальний номер для філії."},
    {"u_ExportImport.Importer.checkBeforeImport.Exception3_1", u"Импорт из этого филиала запрещён:\n",
     u"Імпорт з цієї філії заборонено:\n"},
    {"u_ExportImport.Importer.checkBeforeImport.Exception3_2", u"филиал №", u"філія №"},
    {"u_ExportImport.Importer.checkBeforeImport.Exception4_1",
     u"Филиал, в который производится импорт, отличается от филиала, данные которого содержатся в файле "
     u"экспорта.\n",
     u"Філія, до якої здійснюється імпорт, відрізняється від філії, дані якої містяться у файлі "
     u"експорту.\n"},
    {"u_ExportImport.Importer.checkBeforeImport.Exception4_2",
     u"Уточните номер филиала, который хотите импортировать.",
     u"Уточніть номер філії, яку бажаєте імпортувати."},
    {"u_ExportImport.Importer.checkBeforeImport.Exception5_1", u"При предыдущем импорте из филилала №",
     u"Під час попереднього імпорту з філії №"},
    {"u_ExportImport.Importer.checkBeforeImport.Exception5_2", u"конечная дата\nпериода импорта была ",
     u"кінцева дата\nперіоду імпорту була "},
    {"u_ExportImport.Importer.checkBeforeImport.Exception5_3", u"Период текущего импорта начинается с ",
     u"Період поточного імпорту починається з "},
    {"u_ExportImport.Importer.checkBeforeImport.Exception5_4",
     u"Между 2-мя соседними импортами не должно быть промежутка,\nт.к. в этом случае нарушается целостность "
     u"данных.\n\n",
     u"Між 2-ма сусідніми імпортами не повинно бути проміжку,\nбо в такому разі порушується цілісність "
     u"даних.\n\n"},
    {"u_ExportImport.Importer.checkBeforeImport.Exception5_5", u"Выполните экспорт из филиала №",
     u"Виконайте експорт з філії №"},
    {"u_ExportImport.Importer.checkBeforeImport.Exception5_6", u" c начальной датой импорта\nне позже чем ",
     u" з початковою датою імпорту\nне пізніше ніж "},
    {"u_ExportImport.Importer.checkBeforeImport.Exception6_1", u"Период текущего импорта заканчивается ",
     u"Період поточного імпорту закінчується "},
    {"u_ExportImport.Importer.checkBeforeImport.Exception6_2",
     u"Конечная дата текущего импорта не должна быть меньше, чем конечная дата предыдущего импорта.\n\n",
     u"Кінцева дата поточного імпорту не повинна бути меншою, ніж кінцева дата попереднього імпорту.\n\n"},
    {"u_ExportImport.Importer.checkBeforeImport.Exception6_3",
     u"Возможно, Вы пытаетесь импортировать устаревший файл.\n\n",
     u"Можливо, Ви намагаєтеся імпортувати застарілий файл.\n\n"},
    {"u_ExportImport.Importer.checkBeforeImport.Exception6_4", u" по текущую дату.", u" по поточну дату."},
    {"u_ExportImport.Importer.importFromFile.fProgress", u"Импорт", u"Імпорт"},
    {"u_ExportImport.Importer.directoriesChanged",
     u"Соответствие справочников филиала изменено на другом рабочем месте после вопросов импорта. Ничего "
     u"не импортировано: повторите импорт.",
     u"Відповідність довідників філії змінено на іншому робочому місці після питань імпорту. Нічого не "
     u"імпортовано: повторіть імпорт."},
};

constexpr kvtr::Texts importTexts{kTexts, "u_ExportImport.Importer."};

const QString kDate = QStringLiteral("dd.MM.yyyy");

QString day(const QDate& date) {
    return date.toString(kDate);
}

// Firebird 3 refuses a longer list of values in one "in" condition.
constexpr size_t kInListLimit = 1500;

template <class Keys>
std::vector<QString> inLists(const Keys& keys) {
    std::vector<int> all(keys.begin(), keys.end());
    std::vector<QString> lists;
    for (size_t from = 0; from < all.size(); from += kInListLimit) {
        const std::vector<int> chunk(all.begin() + from,
                                     all.begin() + std::min(all.size(), from + kInListLimit));
        lists.push_back(QStringLiteral(" in (") + utl::StlUtl::join(chunk, QStringLiteral(",")) + u')');
    }
    return lists;
}

}  // namespace

Importer::Importer(fb::Transaction* transaction) : EIContainer(transaction, false) {
    contractsPart->setCorrespondentor(correspPart.get());
    usualActsPart->setCorrespondentor(correspPart.get());
    givenActsPart->setCorrespondentor(correspPart.get());
}

Importer::~Importer() = default;

void Importer::unzipImportFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw core::Exception(file.errorString() + QStringLiteral(": ") + path);
    // A file far beyond the reader's limit is not worth reading into memory.
    if (file.size() > kExchangeEntryLimit) readArchive(QByteArray());
    reportingMemory([&] { readArchive(file.readAll()); });
}

void Importer::readArchive(const QByteArray& archive) {
    content_ = readExchangeFile(archive);
    archive_ = archive;
}

void Importer::checkBeforeImport() {
    if (transaction->inTransaction()) {
        checkOn(transaction);
        return;
    }
    // Before the import's transaction: the checks only read.
    ufb::inOwnTransaction(transaction->defaultDatabase(), udb::TransactionKind::ReadOnly,
                          [this](fb::Transaction* reading) { checkOn(reading); });
}

void Importer::checkOn(fb::Transaction* on) {
    const ExchangeHeader& h = content_.header;
    const QString cannot = importTexts("checkBeforeImport.Exception");
    const QString version = os::programVersion();
    if (h.version != version) {
        throw core::Exception(cannot + importTexts("checkBeforeImport.Exception1_1") +
                              importTexts("checkBeforeImport.Exception1_2") + version + u'\n' +
                              importTexts("checkBeforeImport.Exception1_3") + h.version);
    }
    if (h.guid.trimmed().isEmpty())
        throw core::Exception(cannot + importTexts("checkBeforeImport.Exception2_1"));

    // The branch of the file is the office's branch of the same number.
    bool found = false;
    int isImport = 0;
    {
        bool numeric = false;
        const int number = h.pointNumber.trimmed().toInt(&numeric);
        if (numeric) {
            ufb::AutoQuery q(
                QStringLiteral("select ID, NAME, IS_IMPORT, GUID from DIR_FILIAL where NUMBER = :NUMBER"),
                on);
            q->setParam(QStringLiteral("NUMBER"), number);
            q->open();
            if (!q->eof()) {
                found = true;
                filialId_ = q->field(0)->asInteger();
                filialName_ = q->field(1)->value().toText();
                isImport = q->field(2)->asInteger();
                officeGuid_ = q->field(3)->isNull() ? QString() : q->field(3)->value().toText().trimmed();
            }
        }
    }
    if (!found || isImport != 1) {
        filialId_ = -1;
        throw core::Exception(importTexts("checkBeforeImport.Exception3_1") +
                              importTexts("checkBeforeImport.Exception3_2") + h.pointNumber);
    }
    if (!officeGuid_.isEmpty() && officeGuid_ != h.guid.trimmed()) {
        throw core::Exception(importTexts("checkBeforeImport.Exception4_1") +
                              importTexts("checkBeforeImport.Exception4_2"));
    }

    ufb::AutoQuery q(QStringLiteral("select first 1 IH.ID, IH.ID_FILIAL, IH.DATE_START, IH.DATE_END from "
                                    "IMPORT_HISTORY IH where IH.ID_FILIAL = :ID_FILIAL order by IH.DATE_END "
                                    "desc, IH.DATE_START desc"),
                     on);
    q->setParam(QStringLiteral("ID_FILIAL"), filialId_);
    q->open();
    if (q->eof() || q->field(3)->isNull()) return;
    const QDate previousEnd = q->field(3)->value().toDateTime().date();
    const QString number = h.pointNumber;
    const QString exportAgain = importTexts("checkBeforeImport.Exception5_5") + number +
                                importTexts("checkBeforeImport.Exception5_6") + day(previousEnd);
    if (h.periodStart > previousEnd) {
        throw core::Exception(importTexts("checkBeforeImport.Exception5_1") + number + u' ' +
                              importTexts("checkBeforeImport.Exception5_2") + day(previousEnd) +
                              QStringLiteral(".\n") + importTexts("checkBeforeImport.Exception5_3") +
                              day(h.periodStart) + QStringLiteral(".\n") +
                              importTexts("checkBeforeImport.Exception5_4") + exportAgain + u'.');
    }
    if (h.periodEnd < previousEnd) {
        throw core::Exception(importTexts("checkBeforeImport.Exception6_1") + day(h.periodEnd) +
                              QStringLiteral(".\n") + importTexts("checkBeforeImport.Exception6_2") +
                              importTexts("checkBeforeImport.Exception6_3") + exportAgain +
                              importTexts("checkBeforeImport.Exception6_4"));
    }
}

const std::map<int, QString>& Importer::statuses(DocKind kind) const {
    static const std::map<int, QString> none;
    const auto it = statuses_.find(kind);
    return it == statuses_.end() ? none : it->second;
}

void Importer::importSection(ExchangeSection section, FilialedEIManager& part, DocKind* kind,
                             ui::ProgressWindow* progress) {
    std::vector<int> keys;
    for (const QString& line : content_.lines(section)) {
        part.importFromStrings(line, keys);
        if (progress) progress->step();
    }
    const FilialedEIManager::DocumentStatuses reported = part.afterSection(keys);
    if (!kind) return;
    std::map<int, QString>& target = statuses_[*kind];
    for (const FilialedEIManager::DocumentStatus& s : reported) target[s.key] = s.status;
}

void Importer::matchDirectories(Correspondentor& corresp, bool alwaysMatch, const MatchDirectory& match) {
    std::set<QString> sent;
    for (const auto& [snapshot, name] : corresp.getFilialNames()) sent.insert(snapshot.table);
    // Kinds before their assays, then the services: the order the directories stand in.
    for (const QString& table : {QStringLiteral("DIR_DRAGME_TYPE"), QStringLiteral("GOLD_TARIF"),
                                 QStringLiteral("DIR_ADD_SERVICES")}) {
        if (!sent.count(table)) continue;
        if (!alwaysMatch && corresp.isAllHaveCorresp(table)) continue;
        if (!match || !match(corresp, table))
            throw ImportCancelled(kvtr::tr("f_Import.IDS_1", u"Импорт отменён."));
    }
}

std::map<DirFilialSnapShoot, int> Importer::correspondences(fb::Transaction* on) const {
    std::map<DirFilialSnapShoot, int> rows;
    ufb::AutoQuery q(QStringLiteral("select TABLE_NAME, ID_IN_FILIAL, ID_IN_OFFICE from DIR_CORRESP where "
                                    "ID_FILIAL = :ID_FILIAL"),
                     on);
    q->setParam(QStringLiteral("ID_FILIAL"), filialId_);
    for (q->open(); !q->eof(); q->next())
        rows[{q->field(0)->value().toText().trimmed(), q->field(1)->asInteger()}] =
            q->field(2)->isNull() ? 0 : q->field(2)->asInteger();
    return rows;
}

void Importer::setPartsBranch() {
    const QString number = content_.header.pointNumber.trimmed();
    for (FilialedEIManager* part : std::initializer_list<FilialedEIManager*>{
             contractsPart.get(), cashBookPart.get(), registersPart.get(), usualActsPart.get(),
             givenActsPart.get(), correspPart.get(), exchangePart.get()})
        part->setFilial(filialId_, number, filialName_.isEmpty() ? number : filialName_);
}

void Importer::askBeforeImport(bool alwaysMatch, const MatchDirectory& match) {
    if (filialId_ == -1) checkBeforeImport();
    setPartsBranch();
    fb::Database* database = transaction->defaultDatabase();
    matchesBefore_.clear();
    matchesAfter_.clear();
    const QStringList& directory = content_.lines(ExchangeSection::Directory);
    matchAsked_ = !directory.isEmpty();
    if (matchAsked_) {
        // The matching window edits the branch's correspondence rows as the file names them; what the
        // user chose is read back and the scratch goes back whole, so nothing stays written while the
        // window is open or after it is cancelled.
        ufb::UnitOfWork scratch(database);
        matchesBefore_ = correspondences(scratch.get());
        Correspondentor matching(scratch.get());
        const QString number = content_.header.pointNumber.trimmed();
        matching.setFilial(filialId_, number, filialName_.isEmpty() ? number : filialName_);
        std::vector<int> keys;
        for (const QString& line : directory) matching.importFromStrings(line, keys);
        matchDirectories(matching, alwaysMatch, match);
        matchesAfter_ = correspondences(scratch.get());
        scratch.rollback();
    }
    ufb::inOwnTransaction(database, udb::TransactionKind::ReadOnly, [this](fb::Transaction* reading) {
        usualActsPart->askReplacements(content_.lines(ExchangeSection::UsualActs), reading);
        givenActsPart->askReplacements(content_.lines(ExchangeSection::GivenActs), reading);
    });
    asked_ = true;
}

void Importer::checkMatches() const {
    // Another workstation that matched or imported this branch since the questions: the answers no
    // longer fit what stands.
    if (matchAsked_ && correspondences(transaction) != matchesBefore_)
        throw core::Exception(importTexts("directoriesChanged"));
}

void Importer::writeMatches() {
    for (const auto& [row, officeId] : matchesAfter_) {
        const auto before = matchesBefore_.find(row);
        const int was = before == matchesBefore_.end() ? 0 : before->second;
        if (was != officeId) correspPart->setOfficeId(row.table, row.id, officeId);
    }
}

void Importer::importFromFile(bool alwaysMatch, const MatchDirectory& match) {
    reportingMemory([&] { importAll(alwaysMatch, match); });
}

void Importer::importAll(bool alwaysMatch, const MatchDirectory& match) {
    if (!asked_) askBeforeImport(alwaysMatch, match);
    if (!transaction->inTransaction()) transaction->start();
    // The checks again, in the import's transaction: another workstation may have imported meanwhile.
    checkBeforeImport();
    setPartsBranch();
    statuses_.clear();

    int total = 0;
    for (const QStringList& lines : content_.sections) total += lines.size();
    std::unique_ptr<ui::ProgressWindow> progress = ui::createProgressWindow();
    progress->initPercent(importTexts("importFromFile.fProgress"), total, true, 1);

    // The directories must be known and matched before any line that names one of their rows.
    importSection(ExchangeSection::Exchange, *exchangePart, nullptr, progress.get());
    checkMatches();
    importSection(ExchangeSection::Directory, *correspPart, nullptr, progress.get());
    writeMatches();
    DocKind kinds[] = {DocKind::Order, DocKind::Contract, DocKind::Register, DocKind::UsualAct,
                       DocKind::GivenAct};
    importSection(ExchangeSection::CashBook, *cashBookPart, &kinds[0], progress.get());
    importSection(ExchangeSection::Contracts, *contractsPart, &kinds[1], progress.get());
    importSection(ExchangeSection::Registers, *registersPart, &kinds[2], progress.get());
    importSection(ExchangeSection::UsualActs, *usualActsPart, &kinds[3], progress.get());
    importSection(ExchangeSection::GivenActs, *givenActsPart, &kinds[4], progress.get());
    writeHistory();
    progress->complete();
}

void Importer::writeHistory() {
    if (officeGuid_.isEmpty()) {
        // The branch's first file names it for good: a file of another branch is refused from now on.
        ufb::AutoQuery q(QStringLiteral("update DIR_FILIAL set GUID = :GUID where ID = :ID"), transaction);
        q->setParam(QStringLiteral("GUID"), content_.header.guid.trimmed());
        q->setParam(QStringLiteral("ID"), filialId_);
        q->execSql();
    }
    historyId_ = udb::genId(QStringLiteral("GEN_IMPORT_HISTORY_ID"), transaction);
    {
        ufb::AutoQuery q(
            QStringLiteral("insert into IMPORT_HISTORY (ID, DATE_IMPORT, ID_FILIAL, DATE_START, DATE_END, "
                           "IMPORT_FILE) values (:ID, current_timestamp, :ID_FILIAL, :DATE_START, :DATE_END, "
                           ":IMPORT_FILE)"),
            transaction);
        q->setParam(QStringLiteral("ID"), historyId_);
        q->setParam(QStringLiteral("ID_FILIAL"), filialId_);
        q->setParam(QStringLiteral("DATE_START"), core::DateTime::fromDate(content_.header.periodStart));
        q->setParam(QStringLiteral("DATE_END"), core::DateTime::fromDate(content_.header.periodEnd));
        // A binary blob takes a text's characters as bytes.
        q->setParam(QStringLiteral("IMPORT_FILE"), QString::fromLatin1(archive_));
        q->execSql();
    }
    const QString head = QStringLiteral(
                             "insert into IMPORT_HISTORY_ITEMS (IMPORT_ID, ITEM, ITEM_TYPE, ID_ITEM) "
                             "select %1, ")
                             .arg(historyId_);
    const auto items = [&](DocKind kind, const QString& select) {
        std::vector<int> keys;
        for (const auto& [key, status] : statuses(kind)) keys.push_back(key);
        for (const QString& list : inLists(keys)) udb::execSql(head + select + list, transaction);
    };
    items(DocKind::Contract,
          QStringLiteral("CONTRACT_NUM, 0, CONTRACT_ID from PENALTY_CONTRACTS where CONTRACT_ID"));
    items(DocKind::Order,
          // As literals the two would be padded to the longer one's length.
          QStringLiteral(
              "iif(W_TYPE = 1, cast(%1 as varchar(10)), cast(%2 as varchar(10))) || coalesce(NUMBER, ''), "
              "1, ID from WARRANTES where ID")
              .arg(udb::var2DbVar(exporterTable("common.Expense")),
                   udb::var2DbVar(exporterTable("common.Receipt"))));
    items(DocKind::Register, QStringLiteral("R_NUMBER, 2, ID from REGISTERS where ID"));
    items(DocKind::UsualAct, QStringLiteral("NUM, 3, ID from ACT where ID"));
    items(DocKind::GivenAct, QStringLiteral("NUM, 3, ID from ACT where ID"));
}

QString Importer::reviewSql(DocKind kind, int language) const {
    const QString items =
        QStringLiteral(" from IMPORT_HISTORY_ITEMS I join %1 on %2 = I.ID_ITEM where I.IMPORT_ID = ") +
        QString::number(historyId_) + QStringLiteral(" and I.ITEM_TYPE = %3");
    // An act handed to the central office came without a destination warehouse; its import line says so.
    const QString acts =
        QStringLiteral(
            "select A.ID, A.NUM, A.ACT_DATE as DATE_ACT, (select L.NAME from DEPOSIT_TYPES_LANGS L "
            "where L.ID_REC = A.ID_SUBJTYPE and L.ID_LANG = %1) as TYPE_SUBJ%2") +
        items.arg(QStringLiteral("ACT A"), QStringLiteral("A.ID"), QStringLiteral("3"));
    switch (kind) {
        case DocKind::Contract:
            return QStringLiteral("select C.CONTRACT_ID, C.CONTRACT_NUM") +
                   items.arg(QStringLiteral("PENALTY_CONTRACTS C"), QStringLiteral("C.CONTRACT_ID"),
                             QStringLiteral("0")) +
                   QStringLiteral(" order by C.CONTRACT_NUM");
        case DocKind::Order:
            return QStringLiteral("select W.NUMBER, W.W_TYPE, W.W_DATE, W.ID") +
                   items.arg(QStringLiteral("WARRANTES W"), QStringLiteral("W.ID"), QStringLiteral("1")) +
                   QStringLiteral(" order by W.W_DATE, W.ID");
        case DocKind::Register:
            return QStringLiteral("select R.R_NUMBER, R.R_TYPE, R.R_DATE, R.ID") +
                   items.arg(QStringLiteral("REGISTERS R"), QStringLiteral("R.ID"), QStringLiteral("2")) +
                   QStringLiteral(" order by R.R_DATE, R.ID");
        case DocKind::UsualAct:
            return acts.arg(language).arg(QString()) +
                   QStringLiteral(
                       " and exists (select 1 from ACT_IMPORT AI where AI.ID = A.ID and AI.WARE_TO "
                       "is not null) order by A.NUM");
        case DocKind::GivenAct:
            return acts.arg(language).arg(
                       QStringLiteral(", A.ID_WARE_TO, (select P.PLACE_NAME from PLACES P where P.PLACE_ID = "
                                      "A.ID_WARE_TO) as WARE_TO")) +
                   QStringLiteral(
                       " and not exists (select 1 from ACT_IMPORT AI where AI.ID = A.ID and "
                       "AI.WARE_TO is not null) order by A.NUM");
    }
    return QString();
}

void Importer::setWarehouse(int actId, int placeId) {
    udb::execSql(QStringLiteral(" update act set id_ware_to = ") + QString::number(placeId) +
                     QStringLiteral(" where id =") + QString::number(actId),
                 transaction);
}

QString Importer::givenActWithoutWarehouse() const {
    std::vector<int> keys;
    for (const auto& [key, status] : statuses(DocKind::GivenAct)) keys.push_back(key);
    for (const QString& list : inLists(keys)) {
        ufb::AutoQuery q(QStringLiteral("select first 1 NUM from ACT where ID_WARE_TO is null and ID") +
                             list + QStringLiteral(" order by NUM"),
                         transaction);
        q->open();
        if (!q->eof()) return q->field(0)->value().toText();
    }
    return QString();
}

std::vector<std::pair<QString, QString>> importerTexts(int language) {
    return importTexts.in(language);
}

}  // namespace ExportImport
