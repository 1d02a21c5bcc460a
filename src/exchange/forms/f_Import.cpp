/*
 * Takes a branch's exchange file into the database in one transaction, which the user confirms or
 * drops after a review. TFImportBefore asks for the file; TFImport::runImport has the Importer
 * unpack, check and load it, with a TFCorresp window for a directory that needs matching.
 * fillDataSet then reads the loaded documents back through the same transaction, and formClose
 * commits or rolls back. The order is fixed: only after runImport returns true are the importer
 * and the transaction there for the review to use.
 */
#include "f_Import.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Book.h"
#include "PenaltyDirectories.h"
#include "kv_DbGridUtl.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_RxMemWrapper.h"
#include "kv_Translator.h"
#include "kv_UnitOfWork.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "u_AddServices.h"
#include "u_Importer.h"

namespace ExportImport {

namespace {

// Added to both TFImportBefore and TFImport, and handed out with a prefix by importFormTexts.
// IDS_24 and IDS_25 are put before a document's number in fillDataSet, chosen by the document's
// type.
const kvtr::Text kImportTexts[] = {
    {"IDS_0", u"Не задан склад назначения для предметов залога акта №",
     u"Не зазначено склад призначення для предметів застави акта №"},
    {"IDS_1", u"Импорт отменён.", u"Імпорт скасовано."},
    {"IDS_2", u"В файле импорта не найдена информация.", u"У файлі імпорту не знайдено інформацію."},
    {"IDS_24", u"пр. ", u"пр. "},
    {"IDS_25", u"р. ", u"в. "},
    {"ts_Contracts", u"Договоры", u"Договори"},
    {"ts_Acts", u"Акты", u"Акти"},
    {"OpenDialog_Import.Title", u"Открытие файла импорта", u"Відкриття файлу імпорту"},
    {"OpenDialog_Import.Filter", u"файлы импорта (*.tve)", u"файли імпорту (*.tve)"},
    // The grids' column titles.
    {"col.contract", u"Договор", u"Договір"},
    {"col.status", u"Состояние", u"Стан"},
    {"col.number", u"Номер", u"Номер"},
    {"col.date", u"Дата", u"Дата"},
    {"col.ware_to", u"Склад назначения пр. залога", u"Склад призначення пр. застави"},
    {"col.type_subj", u"Тип пр. залога", u"Тип пр. застави"},
    {"col.type_subj_usual", u"Тип предметов залога", u"Тип предметів застави"},
};

// IDS_0 and IDS_1 differ from those of kImportTexts. That works because a form adds only one of
// the two tables; adding both to one form would make the keys clash.
const kvtr::Text kCorrespTexts[] = {
    {"IDS_0", u"Установление соответствия: ", u"Встановлення відповідності: "},
    {"IDS_1",
     u"Внимание!\nНе всем записям справочника филиала сопоставлены соответствия из справочника текущей базы "
     u"данных.",
     u"Увага!\nНе всім записам довідника філії зіставлено відповідності з довідника поточної бази даних."},
    {"IDS_3", u"Справочник типов драг.металлов", u"Довідник типів дорог.металів"},
    {"IDS_5", u"Справочник цен на драг. металлы", u"Довідник цін на дорог. метали"},
    {"IDS_87", u"Справочник дополнительных услуг", u"Довідник додаткових послуг"},
};

const QString kSection = QStringLiteral("TFImportBefore");
// The history is stored as one string with the paths joined by "|", a character that Windows does
// not allow in file names, so splitting at it cannot cut a path in two.
const QString kHistory = QStringLiteral("fedit_Import.History");
constexpr int kHistorySize = 10;

// The hourglass for the life of the scope.
struct Busy {
    // The destructor also runs when unpacking or checking throws in runImport, so the error box
    // does not come up under an hourglass.
    Busy() { ui::busyCursor().push(); }
    ~Busy() { ui::busyCursor().pop(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

// A review grid: rows selected whole, read-only unless the grid edits a column of its own.
ui::DbGrid* makeGrid(const ui::FormBuilder& build, const char* name) {
    auto* grid = build.make<ui::DbGrid>(name, grid::GridKind::Eh);
    // The default for the review; defineLists lifts it again for grid_givenActs.
    grid->setReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    return grid;
}

}  // namespace

// ---- TFImportBefore ---------------------------------------------------------------------------------

TFImportBefore::TFImportBefore(QWidget* owner)
    : ui::Form(
          QStringLiteral("FImportBefore"), owner,
          Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    const ui::FormBuilder build(*this);
    addMessages(kImportTexts);
    build.caption(this, "windowTitle", QStringLiteral("Импорт"), QStringLiteral("Імпорт"));
    l_File = build.label(QStringLiteral("Файл импорта"), QStringLiteral("Файл імпорту"), "l_File");
    fedit_Import = build.make<QComboBox>("fedit_Import");
    fedit_Import->setEditable(true);
    // Typed text must not enter the list by itself: history() reads the list's items, and
    // but_OKClick alone decides what is added and where.
    fedit_Import->setInsertPolicy(QComboBox::NoInsert);
    fedit_Import->addItems(
        utl::SettingsFile::readString(kSection, kHistory, QString()).split(u'|', Qt::SkipEmptyParts));
    // Qt selects the first item when items are added to an empty combo box. Clearing the selection
    // makes the window open without a file, so the last one is not imported again by a mere Enter.
    fedit_Import->setCurrentIndex(-1);
    fedit_Import->setAcceptDrops(true);
    // The inner line edit would otherwise take a dropped file itself and insert its URL as text.
    // With its drops off, the event goes to the combo box, where the event filter turns it into a
    // path.
    fedit_Import->lineEdit()->setAcceptDrops(false);
    fedit_Import->installEventFilter(this);
    but_Browse = build.make<QToolButton>("but_Browse");
    but_Browse->setText(QStringLiteral("..."));
    chbox_doCorresp =
        build.checkBox("chbox_doCorresp", QStringLiteral("Установить соответствия для справочников"),
                       QStringLiteral("Встановити відповідності для довідників"));
    build.hint(chbox_doCorresp,
               QStringLiteral("Всегда отображать справочники для установления соответствий, даже если все "
                              "соответствия установлены"),
               QStringLiteral("Завжди показувати довідники для встановлення відповідностей, навіть якщо всі "
                              "відповідності встановлено"));
    but_OK = build.button("but_OK", QStringLiteral("Продолжить"), QStringLiteral("Продовжити"));
    but_Cancel = build.button("but_Cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    setCancelButton(but_Cancel);
    setDefaultButton(but_OK);

    auto* all = new QVBoxLayout(this);
    all->addWidget(l_File);
    all->addLayout(ui::FormBuilder::row({fedit_Import, but_Browse}));
    all->addWidget(chbox_doCorresp);
    all->addLayout(ui::FormBuilder::buttonRow({but_OK, but_Cancel}));
    setFixedSize(289 + 40, 97 + 50);
    applyLanguage();

    // Runs the handler inside ui::runGuarded, as Qt does not support exceptions that leave a slot.
    const auto guarded = [this](void (TFImportBefore::*handler)()) {
        return [this, handler] { ui::runGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(but_Browse, &QToolButton::clicked, this, guarded(&TFImportBefore::but_BrowseClick));
    connect(but_OK, &QPushButton::clicked, this, guarded(&TFImportBefore::but_OKClick));
    connect(but_Cancel, &QPushButton::clicked, this, guarded(&TFImportBefore::but_CancelClick));
}

// Trimmed in this one place, so the import and the history work with the same spelling of the
// path.
QString TFImportBefore::fileName() const {
    return fedit_Import->currentText().trimmed();
}

void TFImportBefore::setFileName(const QString& path) {
    // Changes the edit line only; the list of earlier files stays as it was loaded.
    fedit_Import->setEditText(path);
}

QStringList TFImportBefore::history() const {
    QStringList names;
    for (int i = 0; i < fedit_Import->count(); ++i) names << fedit_Import->itemText(i);
    return names;
}

bool TFImportBefore::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fedit_Import && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        // One cast serves both events, since QDragEnterEvent derives from QDropEvent by way of
        // QDragMoveEvent.
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData()->urls();
        // Dragged text or a web address is left to the combo box. Of several files only the first
        // counts: dropping a.tve and b.tve takes a.tve.
        if (urls.isEmpty() || !urls.first().isLocalFile()) return false;
        // The enter event must be accepted as well, or Qt would not deliver the drop that follows;
        // the path itself is taken only on the drop.
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop) setFileName(urls.first().toLocalFile());
        // Keeps the combo box from handling the same event a second time.
        return true;
    }
    return ui::Form::eventFilter(watched, event);
}

void TFImportBefore::but_BrowseClick() {
    const std::optional<QString> path =
        ui::chooseOpenFile(message(QStringLiteral("OpenDialog_Import.Title")),
                           message(QStringLiteral("OpenDialog_Import.Filter")), true);
    // On Cancel the field keeps the text it had.
    if (path) setFileName(*path);
}

void TFImportBefore::but_OKClick() {
    const QString path = fileName();
    QStringList names = history();
    // Removed wherever it stands and then put in front, so a path occurs once: with a, b, c in the
    // list, choosing c gives c, a, b. The comparison is case-sensitive, so another spelling of the
    // same path is a separate entry.
    names.removeAll(path);
    // An empty field adds no entry. After a new path is put before ten others, the oldest drops
    // off the end.
    if (!path.isEmpty()) names.prepend(path);
    while (names.size() > kHistorySize) names.removeLast();
    // Saved before the import opens the file, so a file that then fails to import is remembered
    // too.
    utl::SettingsFile::writeString(kSection, kHistory, names.join(u'|'));
    setModalResult(ui::ModalResult::Ok);
}

void TFImportBefore::but_CancelClick() {
    setModalResult(ui::ModalResult::Cancel);
}

// ---- TFCorresp --------------------------------------------------------------------------------------

TFCorresp::TFCorresp(Correspondentor& corresp, const QString& table, QWidget* owner)
    : ui::Form(QStringLiteral("FCorresp"), owner), corresp_(corresp), table_(table) {
    const ui::FormBuilder build(*this);
    addMessages(kCorrespTexts);
    setMinimumSize(350, 300);
    resize(520, 360);
    grid_Corresp = build.make<ui::DbGrid>("grid_Corresp", grid::GridKind::Plain);
    grid_Corresp->verticalHeader()->hide();
    but_Dir = build.button("but_Dir", QStringLiteral("Справочник"), QStringLiteral("Довідник"));
    but_OK = build.button("but_OK", QStringLiteral("OK"), QStringLiteral("OK"));
    but_Cancel = build.button("but_Cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    setCancelButton(but_Cancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(grid_Corresp, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(but_Dir);
    buttons->addStretch();
    buttons->addWidget(but_OK);
    buttons->addWidget(but_Cancel);
    all->addLayout(buttons);
    applyLanguage();
    // A table without an entry among the matching tables is titled by its raw name instead of a
    // description.
    const auto description = corresp_.getCorrespTables().find(table_);
    setWindowTitle(message(QStringLiteral("IDS_0")) + (description == corresp_.getCorrespTables().end()
                                                           ? table_
                                                           : description->second.description));
    setPlacementStorage(defaultPlacementFile(), QStringLiteral("TFCorresp"));
    connect(but_Dir, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { but_DirClick(); }); });
    connect(but_OK, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { but_OKClick(); }); });
    connect(but_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });

    // The Correspondentor belongs to the import and is set up anew for the table of this window.
    // It is prepared and opened before the grid is bound to it, and the destructor releases the
    // grid again.
    corresp_.initDataSet(table_);
    corresp_.open();
    grid_Corresp->setDataSource(&ds_Corresp);
    corresp_.bindGrid(grid_Corresp);
}

TFCorresp::~TFCorresp() {
    // The directory lists are the import's: they must not keep this window's grids.
    corresp_.releaseGrids();
}

// The matching grid is a plain one, which the form-wide layout helpers pass over.
void TFCorresp::formShow() {
    // Restored at the first show only, so a later one does not undo column widths changed in the
    // meantime.
    if (shown_) return;
    shown_ = true;
    utl::DbGridUtl::restoreGridLayout(*grid_Corresp, QString(), utl::SettingsFile::userIniFileName());
}

void TFCorresp::formClose() {
    utl::DbGridUtl::saveGridLayout(*grid_Corresp, QString(), utl::SettingsFile::userIniFileName());
}

void TFCorresp::but_DirClick() {
    fb::Database* db = TolvMain::getZarvelDb();
    // The name ends in the table, for example TFCorresp::but_DirClick_GOLD_TARIF, which gives each
    // directory's window a name of its own.
    ufb::TBookForm form(this, QStringLiteral("TFCorresp::but_DirClick_") + table_);
    if (table_ == QStringLiteral("DIR_DRAGME_TYPE")) {
        TolvLogic::DirDragMeTypes list(db);
        form.showBook(0, &list, message(QStringLiteral("IDS_3")), false, core::Variant(),
                      QStringLiteral("ID"));
    } else if (table_ == QStringLiteral("GOLD_TARIF")) {
        TolvLogic::GoldTarifs list(db);
        form.showBook(0, &list, message(QStringLiteral("IDS_5")), false, core::Variant(),
                      QStringLiteral("ID"));
    } else {
        // The fallback for each table other than the two above. A further table to be matched
        // needs its own branch here, or this button would open the additional services for it.
        TolvLogic::DirAddServices list(TolvLogic::astALL, nullptr);
        form.showBook(0, &list, message(QStringLiteral("IDS_87")), false, core::Variant(),
                      QStringLiteral("ID"));
    }
    // The directory may have changed: the names shown and the rows offered follow it.
    corresp_.fillOfficePickList(corresp_.getPickupList(), table_, true);
    corresp_.reopen(QStringLiteral("ID"));
}

void TFCorresp::but_OKClick() {
    // An unmatched row the file never uses does no harm; a line that uses one stops the import.
    if (!corresp_.isAllHaveCorresp(QString())) ui::showWarning(message(QStringLiteral("IDS_1")));
    // Ok even after the warning: the callback in runImport then returns true to the importer.
    setModalResult(ui::ModalResult::Ok);
}

// ---- TFImport ---------------------------------------------------------------------------------------

TFImport::TFImport(QWidget* owner)
    : ui::Form(QStringLiteral("FImport"), owner,
               Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint) {
    // The texts come first because defineLists titles the columns through message(), and the
    // layout comes before defineLists because that binds the lists to grids which must already
    // exist.
    addMessages(kImportTexts);
    buildLayout();
    applyLanguage();
    defineLists();
    // The tabs were added with empty titles, so they are named here, after the language is
    // applied.
    pc_Import->setTabText(0, message(QStringLiteral("ts_Contracts")));
    pc_Import->setTabText(1, message(QStringLiteral("ts_Acts")));
    setPlacementStorage(defaultPlacementFile(), QStringLiteral("TFImport"));
    connect(bt_Import, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_ImportClick(); }); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_CancelClick(); }); });
}

TFImport::~TFImport() = default;

// The review's lists in memory, their columns titled in the form's language; the grids show them.
void TFImport::defineLists() {
    const auto t = [this](const char* key) { return message(QString::fromLatin1(key)); };
    // Sets up one list of the review. The fields are declared before the list is opened, and the
    // columns before it is bound to the grid. The hidden ID is the document's key: fillDataSet
    // stores it, and the warehouse handler below reads it to tell which act was changed.
    const auto define = [](Review& review, ui::DbGrid* grid,
                           const std::function<void(ufb::RxMemWrapper&)>& fieldsAndColumns) {
        review.list = std::make_unique<ufb::RxMemWrapper>(QStringLiteral("ID"));
        review.list->addIntegerField(QStringLiteral("ID"))->setVisible(false);
        fieldsAndColumns(*review.list);
        review.list->open();
        review.source.setDataSet(review.list->getDataSet());
        grid->setDataSource(&review.source);
        review.list->bindGridEh(grid);
    };
    // Declares a field and its column under one name; size belongs to the field, width to the
    // column.
    const auto text = [](ufb::RxMemWrapper& list, const char* field, int size, int width,
                         const QString& title) {
        list.addStringField(QString::fromLatin1(field), size);
        list.addColumnEh(QString::fromLatin1(field), width, title);
    };
    const auto date = [](ufb::RxMemWrapper& list, const char* field, int width, const QString& title) {
        list.addDateField(QString::fromLatin1(field));
        list.addColumnEh(QString::fromLatin1(field), width, title);
    };
    // fillDataSet looks these fields up by name, for the values as well as for the status, so a
    // field renamed here must be renamed there too.
    define(contracts_, grid_contracts, [&](ufb::RxMemWrapper& list) {
        text(list, "CONTRACT_NUM", 30, 72, t("col.contract"));
        text(list, "_status", 100, 495, t("col.status"));
    });
    define(registers_, grid_registers, [&](ufb::RxMemWrapper& list) {
        text(list, "_number", 40, 68, t("col.number"));
        date(list, "R_DATE", 95, t("col.date"));
        text(list, "_reg_status", 100, 415, t("col.status"));
    });
    define(orders_, grid_orders, [&](ufb::RxMemWrapper& list) {
        text(list, "_number", 40, 68, t("col.number"));
        date(list, "W_DATE", 95, t("col.date"));
        text(list, "_order_status", 100, 415, t("col.status"));
    });
    define(givenActs_, grid_givenActs, [&](ufb::RxMemWrapper& list) {
        text(list, "NUM", 30, 80, t("col.number"));
        date(list, "date_act", 80, t("col.date"));
        // The destination warehouse: a place's name shown, its id stored.
        list.addIntegerField(QStringLiteral("ID_WARE_TO"))->setOnChange([this](data::Field& field) {
            // An empty field counts as 0. Only an id above 0 is passed to the importer, together
            // with the ID of the act in the same row.
            const int place = field.isNull() ? 0 : field.asInteger();
            // The handler is set in the constructor, before runImport makes an importer, and it
            // stays set after rollback has dropped one, hence the test for null.
            if (place > 0 && importer_)
                importer_->setWarehouse(field.dataset()->fieldByName(QStringLiteral("ID")).asInteger(),
                                        place);
        });
        list.addColumnEh(QStringLiteral("ID_WARE_TO"), 160, t("col.ware_to"));
        text(list, "type_subj", 100, 105, t("col.type_subj"));
        text(list, "q_actGivenStatus", 100, 80, t("col.status"));
    });
    define(usualActs_, grid_usualActs, [&](ufb::RxMemWrapper& list) {
        text(list, "NUM", 30, 50, t("col.number"));
        date(list, "date_act", 99, t("col.date"));
        text(list, "type_subj", 100, 150, t("col.type_subj_usual"));
        text(list, "_actUsualStatus", 100, 80, t("col.status"));
    });
    // Only the warehouse of an act for the central office is chosen in the review.
    grid_givenActs->setReadOnly(false);
    // Lets the user change existing rows only; the rows themselves come from the file.
    grid_givenActs->setEditActions(grid::GridView::Update);
    // Each column but the warehouse is closed again one by one. This has to follow the definition
    // of the list above, which is what gives the grid its columns.
    for (int c = 0; c < static_cast<int>(grid_givenActs->columns().size()); ++c)
        grid_givenActs->column(c).readOnly =
            grid_givenActs->columns()[c].fieldName != QStringLiteral("ID_WARE_TO");
    // The flags were written straight into the columns, so the grid has to be told of the change.
    grid_givenActs->columnsChanged();
}

void TFImport::buildLayout() {
    const ui::FormBuilder build(*this);
    resize(720, 560);
    build.caption(this, "windowTitle", QStringLiteral("Импорт"), QStringLiteral("Імпорт"));
    gb_File = build.groupBox("gb_File", QStringLiteral("Данные о файле импорта:"),
                             QStringLiteral("Дані про файл імпорту:"));
    const ui::FormBuilder inFile = build.in(gb_File);
    auto* header = new QGridLayout(gb_File);
    // Adds a title and an empty value label in one row and hands the value label back through the
    // reference; fillDataSet writes its text later.
    const auto headerRow = [&](int row, const QString& ru, const QString& uk, QLabel*& value,
                               const char* name) {
        header->addWidget(inFile.label(ru, uk), row, 0);
        value = inFile.make<QLabel>(name);
        header->addWidget(value, row, 1);
    };
    headerRow(0, QStringLiteral("номер точки:"), QStringLiteral("номер точки:"), L_PointNum, "L_PointNum");
    headerRow(1, QStringLiteral("описание точки:"), QStringLiteral("опис точки:"), L_PointDescr,
              "L_PointDescr");
    headerRow(2, QStringLiteral("период:"), QStringLiteral("період:"), L_Period, "L_Period");
    headerRow(3, QStringLiteral("версия программы:"), QStringLiteral("версія програми:"), L_verNum,
              "L_verNum");
    header->setColumnStretch(1, 1);

    pc_Import = build.make<QTabWidget>("pc_Import");
    // Stacks any number of titled grids in a vertical splitter, in the order given: three for the
    // contracts, two for the acts.
    const auto page = [&](const char* name,
                          std::initializer_list<std::tuple<QString, QString, ui::DbGrid*>> parts) {
        auto* widget = build.make<QWidget>(name);
        auto* splitter = new QSplitter(Qt::Vertical, widget);
        for (const auto& [ru, uk, grid] : parts) {
            auto* box = new QWidget(splitter);
            auto* layout = new QVBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* label = build.in(box).label(ru, uk);
            layout->addWidget(label);
            // The grid was made with the form's builder, before its box existed, and moves under
            // the box here.
            grid->setParent(box);
            layout->addWidget(grid, 1);
            splitter->addWidget(box);
        }
        auto* layout = new QVBoxLayout(widget);
        layout->addWidget(splitter);
        return widget;
    };
    // The grids must be made before page is called: its list copies the pointers, so one set later
    // would not reach it.
    grid_contracts = makeGrid(build, "grid_contracts");
    grid_registers = makeGrid(build, "grid_registers");
    grid_orders = makeGrid(build, "grid_orders");
    grid_givenActs = makeGrid(build, "grid_givenActs");
    grid_usualActs = makeGrid(build, "grid_usualActs");
    ts_Contracts = page("ts_Contracts", {{QStringLiteral("Информация о договорах"),
                                          QStringLiteral("Інформація про договори"), grid_contracts},
                                         {QStringLiteral("Информация о ведомостях"),
                                          QStringLiteral("Інформація про відомості"), grid_registers},
                                         {QStringLiteral("Информация о ордерах"),
                                          QStringLiteral("Інформація про ордери"), grid_orders}});
    ts_Acts = page("ts_Acts", {{QStringLiteral("Информация об актах, передаваемых в центральный офис"),
                                QStringLiteral("Інформація про акти, що передаються в центральний офіс"),
                                grid_givenActs},
                               {QStringLiteral("Информация об обычных актах"),
                                QStringLiteral("Інформація про звичайні акти"), grid_usualActs}});
    // The titles are set by the constructor, after the language.
    pc_Import->addTab(ts_Contracts, QString());
    pc_Import->addTab(ts_Acts, QString());

    bt_Import = build.button("bt_Import", QStringLiteral("Импорт"), QStringLiteral("Імпорт"));
    bt_Cancel = build.button("bt_Cancel", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    setCancelButton(bt_Cancel);
    auto* all = new QVBoxLayout(this);
    all->addWidget(gb_File);
    all->addWidget(pc_Import, 1);
    all->addLayout(ui::FormBuilder::buttonRow({bt_Import, bt_Cancel}));
}

bool TFImport::runImport(const QString& path, bool alwaysMatch) {
    // Drops whatever an earlier run on this form still holds before a new transaction and importer
    // take its place. On true both stay alive for the review; the false returns below have rolled
    // back first.
    rollback();
    finished_ = false;
    // Without waiting, a row locked by another transaction gives an error at once and does not
    // hang the import.
    trn = udb::createTransaction(TolvMain::getZarvelDb(), udb::TransactionKind::ReadCommittedNowait);
    // The one commit is in formClose. With this default, a transaction that ends in another way
    // takes the import back.
    trn->setDefaultAction(fb::TransactionAction::Rollback);
    // Started by the import once its questions are answered: no transaction of the import's is open
    // while a question is on screen.
    importer_ = std::make_unique<Importer>(trn.get());
    try {
        {
            // Covers only the unpacking and the checks. importFromFile may open matching windows,
            // in which the user needs a normal cursor.
            const Busy busy;
            importer_->unzipImportFile(path);
            importer_->checkBeforeImport();
        }
        // The importer calls back with a table to be matched and learns whether the user closed
        // its window with Ok. The window is a local of the callback, so it is destroyed, and its
        // grid released, before the importer goes on.
        importer_->importFromFile(alwaysMatch, [this](Correspondentor& corresp, const QString& table) {
            TFCorresp form(corresp, table, this);
            return form.showModal() == ui::ModalResult::Ok;
        });
    } catch (const ImportCancelled& e) {
        // Rolled back before the message is shown, so no locks are held in the database while the
        // box waits for the user. The two handlers below keep the same order.
        rollback();
        ui::showInfo(e.message());
        return false;
    } catch (const ImportStopped&) {
        // The engine has shown its box already.
        rollback();
        return false;
    } catch (const std::exception& e) {
        // Comes after the two import exceptions, so that a cancelled or stopped import is not
        // reported as an error.
        rollback();
        ui::handleException(e);
        return false;
    }
    return true;
}

void TFImport::rollback() {
    // The importer goes first, since it works on the raw pointer of trn.
    importer_.reset();
    // trn may be missing, or made but not yet started when the import ends during its questions.
    // The tests allow for both, so this can be called at any stage and more than once.
    if (trn && trn->inTransaction()) trn->rollback();
    trn.reset();
}

void TFImport::fillDataSet() {
    // importer_ and trn are used here without a test: call this only after runImport has returned
    // true.
    const ExchangeHeader& h = importer_->header();
    L_PointNum->setText(h.pointNumber);
    L_PointDescr->setText(h.pointDescription);
    L_Period->setText(h.periodStart.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") +
                      h.periodEnd.toString(QStringLiteral("dd.MM.yyyy")));
    L_verNum->setText(h.version);
    try {
        const int language = ui::Form::language();
        // A NULL in the database becomes an empty text.
        const auto text = [](fb::Query& q, int i) {
            return q.field(i)->isNull() ? QString() : q.field(i)->value().toText();
        };
        // For the queries with the number in column 0 and its type in column 1: with 57 and type 1
        // the Russian result is "р. 57", with another type "пр. 57".
        const auto number = [&](fb::Query& q) {
            return message(q.field(1)->asInteger() == 1 ? QStringLiteral("IDS_25")
                                                        : QStringLiteral("IDS_24")) +
                   text(q, 0);
        };
        // Each document of the kind with what its part reported: the row's values by field name.
        const auto fill =
            [&](Importer::DocKind kind, Review& review, int keyColumn, const QString& statusField,
                const std::function<std::vector<std::pair<QString, core::Variant>>(fb::Query&)>& values) {
                // What the importer reported, by document id; the loop below joins it to the rows
                // of the query.
                const std::map<int, QString>& statuses = importer_->statuses(kind);
                data::Dataset* ds = review.list->getDataSet();
                // Emptied first, so that a second call does not add the same documents again.
                review.list->clear();
                review.list->open();
                // Read through the import's own transaction: the new rows are not committed yet,
                // and another transaction would not see them.
                ufb::AutoQuery q(importer_->reviewSql(kind, language), trn.get());
                for (q->open(); !q->eof(); q->next()) {
                    const int key = q->field(keyColumn)->asInteger();
                    const auto status = statuses.find(key);
                    ds->append();
                    ds->fieldByName(QStringLiteral("ID")).setValue(key);
                    for (const auto& [field, value] : values(*q.get()))
                        ds->fieldByName(field).setValue(value);
                    // A document for which the importer reported nothing is still listed, with an
                    // empty status.
                    ds->fieldByName(statusField)
                        .setValue(status == statuses.end() ? QString() : status->second);
                    ds->post();
                }
                // Appending leaves the list at its last row, so it is moved back to the start for
                // the user.
                ds->first();
            };
        const auto value = [](fb::Query& q, int i) { return q.field(i)->value(); };
        // The number after the list is the query column that holds the document's id. It is 0 for
        // contracts and acts, but 3 for registers and orders, where columns 0 to 2 are the number,
        // its type and the date.
        fill(Importer::DocKind::Contract, contracts_, 0, QStringLiteral("_status"), [&](fb::Query& q) {
            return std::vector<std::pair<QString, core::Variant>>{
                {QStringLiteral("CONTRACT_NUM"), text(q, 1)}};
        });
        fill(Importer::DocKind::Register, registers_, 3, QStringLiteral("_reg_status"), [&](fb::Query& q) {
            return std::vector<std::pair<QString, core::Variant>>{{QStringLiteral("_number"), number(q)},
                                                                  {QStringLiteral("R_DATE"), value(q, 2)}};
        });
        fill(Importer::DocKind::Order, orders_, 3, QStringLiteral("_order_status"), [&](fb::Query& q) {
            return std::vector<std::pair<QString, core::Variant>>{{QStringLiteral("_number"), number(q)},
                                                                  {QStringLiteral("W_DATE"), value(q, 2)}};
        });
        fill(Importer::DocKind::UsualAct, usualActs_, 0, QStringLiteral("_actUsualStatus"),
             [&](fb::Query& q) {
                 return std::vector<std::pair<QString, core::Variant>>{
                     {QStringLiteral("NUM"), text(q, 1)},
                     {QStringLiteral("date_act"), value(q, 2)},
                     {QStringLiteral("type_subj"), text(q, 3)}};
             });
        // The warehouse loaded is no choice of the user's: the handler stays off while the rows load.
        data::Field& ware = givenActs_.list->getDataSet()->fieldByName(QStringLiteral("ID_WARE_TO"));
        // A copy of the handler set in defineLists, put back once the rows are loaded. Without
        // this, each warehouse read from the database would go to setWarehouse as if it had been
        // picked.
        data::Field::ChangeHandler onWare = ware.onChange();
        ware.setOnChange({});
        // The values are matched by field name, not by position: the warehouse comes from column 4
        // and the type from column 3.
        fill(Importer::DocKind::GivenAct, givenActs_, 0, QStringLiteral("q_actGivenStatus"),
             [&](fb::Query& q) {
                 return std::vector<std::pair<QString, core::Variant>>{
                     {QStringLiteral("NUM"), text(q, 1)},
                     {QStringLiteral("date_act"), value(q, 2)},
                     {QStringLiteral("ID_WARE_TO"), value(q, 4)},
                     {QStringLiteral("type_subj"), text(q, 3)}};
             });
        ware.setOnChange(onWare);
        // The destination warehouse picks from the places: the name shown, the id stored.
        grid::Column* column = utl::DbGridUtl::findColumnEh(*grid_givenActs, QStringLiteral("ID_WARE_TO"));
        // The two lists run in step: the id at a position in keyList is stored for the name at
        // that position in pickList, so both must grow together. The first pair is empty and
        // stands for no warehouse.
        column->pickList = {QString()};
        column->keyList = {QString()};
        ufb::AutoQuery q(QStringLiteral("select PLACE_ID, PLACE_NAME from PLACES order by PLACE_NAME"),
                         trn.get());
        for (q->open(); !q->eof(); q->next()) {
            column->keyList << QString::number(q->field(0)->asInteger());
            column->pickList << text(*q.get(), 1);
        }
        grid_givenActs->columnsChanged();
    } catch (core::Exception& e) {
        // Adds the place to the text and passes the same exception on; the bare throw keeps its
        // actual type. Exceptions of other types leave unchanged.
        e.setMessage(e.message() + QStringLiteral("\n\nFunc: TFImport::fillDataSet()\nLine: f_Import ") +
                     QString::number(__LINE__));
        throw;
    }
}

void TFImport::formShow() {
    bt_Import->setFocus();
    // The focus goes to the button at each show, but the layout is restored only at the first, so
    // changes made to it since then are kept.
    if (layoutRestored_) return;
    layoutRestored_ = true;
    utl::DbGridUtl::restoreFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
}

void TFImport::formClose() {
    utl::DbGridUtl::saveFormGridsLayout(this, QString(), utl::SettingsFile::userIniFileName());
    // Nothing is left to decide once the import is finished or its transaction is gone. The grid
    // layout is saved before this test and so at each close.
    if (finished_ || !trn) return;
    if (modalResult() == ui::ModalResult::Ok) {
        // Names an act that has no destination warehouse yet; an empty text means that none is
        // missing.
        const QString missing = importer_->givenActWithoutWarehouse();
        if (!missing.isEmpty()) {
            // Brings the acts forward, where the warehouse is chosen. The exception leaves
            // finished_ false and the transaction open, so the user's choices are kept and the
            // next close decides again.
            pc_Import->setCurrentWidget(ts_Acts);
            throw core::Exception(message(QStringLiteral("IDS_0")) + missing);
        }
        // Committed before anything is marked or dropped: if the commit throws, finished_ is still
        // false and the importer and transaction are still there.
        trn->commit();
        finished_ = true;
        // The importer is released before the transaction it works on, as in rollback.
        importer_.reset();
        trn.reset();
        return;
    }
    // Any result other than Ok drops the import. The flag is set before the rollback and the
    // message, so a further close does not repeat them.
    finished_ = true;
    rollback();
    ui::showInfo(message(QStringLiteral("IDS_1")));
}

void TFImport::bt_ImportClick() {
    // Only sets the result; the test for missing warehouses and the commit follow in formClose.
    setModalResult(ui::ModalResult::Ok);
}

void TFImport::bt_CancelClick() {
    // The rollback and the message that the import was cancelled also come from formClose.
    setModalResult(ui::ModalResult::Cancel);
}

void TFImport::scExecute() {
    TFImportBefore before;
    if (before.showModal() != ui::ModalResult::Ok) return;
    TFImport form;
    // The matching windows open during this call, before the review itself is shown. After false
    // the user has already been told why, so nothing more is said here.
    if (!form.runImport(before.fileName(), before.chbox_doCorresp->isChecked())) return;
    // Filled before the window is shown, while the import's transaction is open; it stays open
    // through the review until formClose ends it.
    form.fillDataSet();
    form.pc_Import->setCurrentWidget(form.ts_Contracts);
    form.showModal();
}

std::vector<std::pair<QString, QString>> importFormTexts(int language) {
    std::vector<std::pair<QString, QString>> texts = kvtr::textsIn(kImportTexts, language);
    // The binding is a reference, so the key changes in place: IDS_1 becomes f_Import.IDS_1. The
    // prefix keeps it apart from equal keys of other tables, such as the IDS_1 of kCorrespTexts.
    for (auto& [key, value] : texts) key = QStringLiteral("f_Import.") + key;
    return texts;
}

}  // namespace ExportImport
