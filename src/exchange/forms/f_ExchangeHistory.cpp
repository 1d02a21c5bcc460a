/*
 * Shows a modal history of exchange files: a list on the left, the contents of the selected file
 * on the right, and a button that writes the stored file to disk. The Kind given to the
 * constructor supplies the captions, columns, statements and settings section, so one class serves
 * several histories. The list query drives the items query: whenever its current row moves,
 * openItems runs the second query again with that row's ID. The queries get their transaction and
 * statements in formShow, not in the constructor. Grid layouts and the last folder used are kept
 * in the user's ini file.
 */
#include "f_ExchangeHistory.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "kv_DbGridUtl.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Query.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "u_ExportImport.h"

namespace ExportImport {

namespace {

const kvtr::Text kTexts[] = {
    {"IDS_0", u"Не удалось записать файл ", u"Не вдалося записати файл "},
    {"SaveDialog.Filter", u"файл экспорта (*.tve)", u"файл експорту (*.tve)"},
};

const QString kInitialDir = QStringLiteral("SaveDialog.InitialDir");
// The two names with an underscore are calculated fields that exist only in the program. ITEM_TYPE
// and ID_ITEM must come from the kind's items statement, as the calculated ones are worked out
// from them.
const QString kDocType = QStringLiteral("_doc_type");
const QString kDate = QStringLiteral("_date");
const QString kItemType = QStringLiteral("ITEM_TYPE");
const QString kIdItem = QStringLiteral("ID_ITEM");

// The statement that reads the date of a document of the kind by its key; none for a kind without
// a date of its own (the directories).
QString dateSql(int type) {
    // Every statement here takes one parameter, :ID, and returns the date as its first column,
    // because documentDate relies on both. A new kind has to follow the same form; note that
    // contracts are found by CONTRACT_ID and the others by ID.
    switch (type) {
        case FilialedEIManager::mtCONTRACT:
            return QStringLiteral("select CONTRACT_DATE from PENALTY_CONTRACTS where CONTRACT_ID = :ID");
        case FilialedEIManager::mtWARRANT:
            return QStringLiteral("select W_DATE from WARRANTES where ID = :ID");
        case FilialedEIManager::mtREGISTER:
            return QStringLiteral("select R_DATE from REGISTERS where ID = :ID");
        case FilialedEIManager::mtACT:
            return QStringLiteral("select ACT_DATE from ACT where ID = :ID");
        case FilialedEIManager::mtEXCHANGE:
            return QStringLiteral("select DATA from DIR_EXCHANGE where ID = :ID");
        default:
            return QString();
    }
}

// Null for a document that is gone.
core::Variant documentDate(int type, const core::Variant& id, fb::Transaction* transaction) {
    const QString sql = dateSql(type);
    // A kind without a statement, or an item without a key, needs no trip to the database and
    // simply shows an empty date.
    if (sql.isEmpty() || id.isNull()) return core::Variant::null();
    fb::Query q(transaction);
    q.setSql(sql);
    q.setParam(QStringLiteral("ID"), id);
    q.open();
    return q.eof() ? core::Variant::null() : q.field(0)->value();
}

}  // namespace

TFExchangeHistory::TFExchangeHistory(const Kind& kind, QWidget* owner)
    : ui::Form(QString::fromLatin1(kind.componentName), owner,
               Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint),
      kind_(kind),
      q_Log_(std::make_unique<fb::Query>()),
      q_LogDet_(std::make_unique<fb::Query>()) {
    q_Log_->setObjectName(QStringLiteral("q_Log"));
    q_LogDet_->setObjectName(QStringLiteral("q_LogDet"));
    // The order matters from here on: the item fields exist before the grids are tied to the
    // query, setColumns and wire use the grids that buildLayout creates, and the messages are
    // added before the language is applied.
    defineItemFields();
    buildLayout();
    addMessages(kTexts);
    applyLanguage();
    setColumns();
    wire();
}

TFExchangeHistory::~TFExchangeHistory() = default;

// ---- layout ---------------------------------------------------------------------------------------

void TFExchangeHistory::buildLayout() {
    const ui::FormBuilder build(*this);
    build.caption(this, "windowTitle", QString::fromUtf16(kind_.captionRu),
                  QString::fromUtf16(kind_.captionUk));
    setMinimumSize(705, 250);
    resize(kind_.width, kind_.height);
    setFont(QFont(QStringLiteral("Tahoma")));

    DBGridEh1 = build.make<ui::DbGrid>("DBGridEh1", grid::GridKind::Eh);
    DBGridEh2 = build.make<ui::DbGrid>("DBGridEh2", grid::GridKind::Eh);
    for (ui::DbGrid* grid : {DBGridEh1, DBGridEh2}) {
        grid->setReadOnly(true);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->verticalHeader()->hide();
        grid->setFitColumnsToWidth(true);
    }
    DBGridEh1->setAutoSortMarking(true);
    // The contents keep a fixed width while the list takes the rest of the window. The three
    // design columns set in setColumns add up to 129 + 116 + 102 = 347, just under these 353
    // pixels.
    DBGridEh2->setFixedWidth(353);
    // The data sources are given plain pointers; the queries remain owned by the form.
    ds_Log.setDataSet(q_Log_.get());
    ds_LogDet.setDataSet(q_LogDet_.get());
    DBGridEh1->setDataSource(&ds_Log);
    DBGridEh2->setDataSource(&ds_LogDet);

    Button2 = build.button("Button2", QStringLiteral("Извлечь"), QStringLiteral("Витягти"));
    Button1 = build.button("Button1", QStringLiteral("Закрыть"), QStringLiteral("Закрити"));
    setCancelButton(Button1);

    auto* grids = new QHBoxLayout;
    grids->addWidget(DBGridEh1, 1);
    grids->addWidget(DBGridEh2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(grids, 1);
    all->addLayout(ui::FormBuilder::buttonRow({Button2, Button1}));
}

// The titles follow the language the dialog opens in; it cannot change while the dialog is modal.
void TFExchangeHistory::setColumns() {
    const bool ukrainian = language() == ui::kLanguageUkrainian;
    const auto title = [ukrainian](const char16_t* ru, const char16_t* uk) {
        return QString::fromUtf16(ukrainian ? uk : ru);
    };
    std::vector<grid::Column> list;
    // The list's columns come from the kind, and only those marked as sorting get a title that can
    // be clicked.
    for (const ListColumn& c : kind_.columns)
        list.push_back(grid::Column{.fieldName = QString::fromLatin1(c.field),
                                    .width = c.width,
                                    .title = title(c.ru, c.uk),
                                    .titleButton = c.sorts});
    DBGridEh1->setDesignColumns(std::move(list));
    // All three titles on the right begin with this text up to the bar, so it is built once and
    // stays identical in each of them.
    const QString contents = title(u"Содержание файла экспорта|", u"Вміст файлу експорту|");
    DBGridEh2->setDesignColumns({
        grid::Column{
            .fieldName = kDocType, .width = 129, .title = contents + title(u"Документ", u"Документ")},
        grid::Column{
            .fieldName = QStringLiteral("ITEM"), .width = 116, .title = contents + title(u"Номер", u"Номер")},
        grid::Column{.fieldName = kDate, .width = 102, .title = contents + title(u"Дата", u"Дата")},
    });
}

// The items keep the fields they always had; the kind and the date are worked out per row.
void TFExchangeHistory::defineItemFields() {
    using data::DataType;
    using data::FieldKind;
    q_LogDet_->addField(QStringLiteral("ITEM"), DataType::String, 20);
    q_LogDet_->addField(kItemType, DataType::Integer);
    q_LogDet_->addField(kIdItem, DataType::Integer);
    // This field never receives a value of its own: its text is made on display from the row's
    // ITEM_TYPE, and a null type gives an empty text.
    q_LogDet_->addField(kDocType, DataType::String, 80, FieldKind::Calculated)
        ->setOnGetText([](data::Field& field, QString& text, bool) {
            const data::Field& type = field.dataset()->fieldByName(kItemType);
            text = type.isNull() ? QString() : FilialedEIManager::scEIMgrType2descr(type.asInteger());
        });
    q_LogDet_->addField(kDate, DataType::Date, 0, FieldKind::Calculated);
    // Runs for each calculated row and may send one small query for it, so a file with 200 dated
    // items can mean 200 lookups. They use the transaction of the items query itself, which must
    // therefore be set before the items are opened.
    q_LogDet_->onCalcFields = [this](data::Dataset& ds) {
        ds.fieldByName(kDate).setValue(documentDate(ds.fieldByName(kItemType).asInteger(),
                                                    ds.fieldByName(kIdItem).value(),
                                                    q_LogDet_->transaction()));
    };
}

void TFExchangeHistory::wire() {
    // Button2Click may throw, and an exception must not escape from a slot into Qt's event loop,
    // so the handler runs inside runGuarded.
    connect(Button2, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Ok); });
    DBGridEh1->onSortMarkingChanged = [this] { ui::runGuarded([this] { DBGridEh1SortMarkingChanged(); }); };
    q_Log_->afterScroll = [this](data::Dataset&) { openItems(); };
}

// ---- showing --------------------------------------------------------------------------------------

void TFExchangeHistory::formShow() {
    // Only the first showing restores the layout and opens the data; a repeated show event would
    // otherwise reset what the user has arranged.
    if (shown_) return;
    shown_ = true;
    utl::DbGridUtl::restoreFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
    fb::Transaction* read = TolvMain::getSelectTransact();
    q_Log_->setTransaction(read);
    q_LogDet_->setTransaction(read);
    // The items statement is set before the list is opened, because opening may already move the
    // list to its first row and so call openItems. The direct call at the end covers an opening
    // that reports no move, for instance with an empty list.
    q_LogDet_->setSql(kind_.itemsSql);
    q_Log_->setSql(kind_.listSql);
    q_Log_->open();
    openItems();
}

void TFExchangeHistory::formClose() {
    utl::DbGridUtl::saveFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
}

void TFExchangeHistory::openItems() {
    // The query is closed first so that the new ID takes effect on opening. Without a current row
    // the parameter is null, which no equality test in SQL matches, so the right grid does not
    // keep the items of an earlier row.
    q_LogDet_->close();
    const bool any = q_Log_->active() && !q_Log_->isEmpty();
    q_LogDet_->setParam(QStringLiteral("ID"),
                        any ? q_Log_->fieldByName(QStringLiteral("ID")).value() : core::Variant::null());
    q_LogDet_->open();
}

// ---- actions --------------------------------------------------------------------------------------

void TFExchangeHistory::DBGridEh1SortMarkingChanged() {
    utl::DbGridUtl::sortQueryByMarkers(*DBGridEh1, QStringLiteral("ID"));
    // After sorting, another row may be the current one, so the contents are read again.
    openItems();
}

// The folder is stored under the kind's own section, so each history remembers its own; it is
// empty until a first file has been saved.
QString TFExchangeHistory::lastFolder() const {
    return os::IniFile(utl::SettingsFile::userIniFileName())
        .readString(QString::fromLatin1(kind_.section), kInitialDir, QString());
}

void TFExchangeHistory::Button2Click() {
    if (!q_Log_->active() || q_Log_->isEmpty()) return;
    QByteArray stored;
    {
        fb::Query q(q_Log_->transaction());
        // The file statement also takes :ID and has the blob in its first column. Turning the text
        // to Latin-1 gives back one byte per character: U+00E9 becomes the byte E9 again. The
        // query ends with this block, before the save dialog waits for the user.
        q.setSql(kind_.fileSql);
        q.setParam(QStringLiteral("ID"), q_Log_->fieldByName(QStringLiteral("ID")).value());
        q.open();
        // A binary blob arrives as a text of its bytes.
        if (!q.eof()) stored = q.field(0)->value().toText().toLatin1();
    }
    const std::optional<QString> path =
        ui::chooseSaveFile({.caption = windowTitle(),
                            .filter = message(QStringLiteral("SaveDialog.Filter")),
                            .proposedName = lastFolder(),
                            .defaultExtension = QStringLiteral("tve"),
                            .askOverwrite = true});
    if (!path) return;
    // The folder is remembered as soon as it is chosen, even if the writing below then fails.
    os::IniFile(utl::SettingsFile::userIniFileName())
        .writeString(QString::fromLatin1(kind_.section), kInitialDir, QFileInfo(*path).absolutePath());
    // Written beside and renamed at the end: a failure leaves no half-written file and keeps one that
    // stood there before.
    QSaveFile file(*path);
    // The steps run from left to right and stop at the first failure. A short write, as on a full
    // disk, counts as one, and then commit is not reached, so the file under the chosen name is
    // not replaced.
    if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size() || !file.commit())
        throw core::Exception(message(QStringLiteral("IDS_0")) + QDir::toNativeSeparators(*path) +
                              QStringLiteral("\n") + file.errorString());
}

}  // namespace ExportImport
