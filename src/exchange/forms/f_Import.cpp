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
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Book.h"
#include "PenaltyDirectories.h"
#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Transaction.h"
#include "platform/ui/FormBuilder.h"
#include "u_AddServices.h"
#include "u_Importer.h"

namespace ExportImport {

namespace {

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

const kvtr::Text kCorrespTexts[] = {
    {"IDS_0", u"Установление соответствия: ", u"Встановлення відповідності: "},
    {"IDS_1",
     u"Внимание!\nНе всем записям справочника филиала сопоставлены соответствия из справочника текущей базы "
     u"данных.",
     u"Увага!\nНе всім записам довідника філії зіставлено відповідності з довідника поточної бази даних."},
    {"IDS_3", u"Справочник типов драг.металлов", u"Довідник типів дорог.металів"},
    {"IDS_5", u"Справочник цен на драг. металлы", u"Довідник цін на дорог. метали"},
    {"IDS_87", u"Справочник дополнительных услуг", u"Довідник додаткових послуг"},
    {"col.filial", u"Филиал", u"Філія"},
};

const QString kSection = QStringLiteral("TFImportBefore");
const QString kHistory = QStringLiteral("fedit_Import.History");
constexpr int kHistorySize = 10;

// The hourglass for the life of the scope.
struct Busy {
    Busy() { ui::busyCursor().push(); }
    ~Busy() { ui::busyCursor().pop(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
};

QTableWidget* makeGrid(const ui::FormBuilder& build, const char* name,
                       std::initializer_list<std::pair<QString, int>> columns) {
    auto* grid = build.make<QTableWidget>(name);
    grid->setColumnCount(static_cast<int>(columns.size()));
    int at = 0;
    for (const auto& [title, width] : columns) {
        grid->setHorizontalHeaderItem(at, new QTableWidgetItem(title));
        grid->setColumnWidth(at++, width);
    }
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

void setCell(QTableWidget* grid, int row, int column, const QString& text) {
    grid->setItem(row, column, new QTableWidgetItem(text));
}

QString day(const core::Variant& value) {
    return value.isNull() ? QString() : value.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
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
    fedit_Import->setInsertPolicy(QComboBox::NoInsert);
    fedit_Import->addItems(
        utl::SettingsFile::readString(kSection, kHistory, QString()).split(u'|', Qt::SkipEmptyParts));
    fedit_Import->setCurrentIndex(-1);
    fedit_Import->setAcceptDrops(true);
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

    const auto guarded = [this](void (TFImportBefore::*handler)()) {
        return [this, handler] { ui::runGuarded([this, handler] { (this->*handler)(); }); };
    };
    connect(but_Browse, &QToolButton::clicked, this, guarded(&TFImportBefore::but_BrowseClick));
    connect(but_OK, &QPushButton::clicked, this, guarded(&TFImportBefore::but_OKClick));
    connect(but_Cancel, &QPushButton::clicked, this, guarded(&TFImportBefore::but_CancelClick));
}

QString TFImportBefore::fileName() const {
    return fedit_Import->currentText().trimmed();
}

void TFImportBefore::setFileName(const QString& path) {
    fedit_Import->setEditText(path);
}

QStringList TFImportBefore::history() const {
    QStringList names;
    for (int i = 0; i < fedit_Import->count(); ++i) names << fedit_Import->itemText(i);
    return names;
}

bool TFImportBefore::eventFilter(QObject* watched, QEvent* event) {
    if (watched == fedit_Import && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData()->urls();
        if (urls.isEmpty() || !urls.first().isLocalFile()) return false;
        drop->acceptProposedAction();
        if (event->type() == QEvent::Drop) setFileName(urls.first().toLocalFile());
        return true;
    }
    return ui::Form::eventFilter(watched, event);
}

void TFImportBefore::but_BrowseClick() {
    const std::optional<QString> path =
        ui::chooseOpenFile(message(QStringLiteral("OpenDialog_Import.Title")),
                           message(QStringLiteral("OpenDialog_Import.Filter")), true);
    if (path) setFileName(*path);
}

void TFImportBefore::but_OKClick() {
    const QString path = fileName();
    QStringList names = history();
    names.removeAll(path);
    if (!path.isEmpty()) names.prepend(path);
    while (names.size() > kHistorySize) names.removeLast();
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
    grid_Corresp =
        makeGrid(build, "grid_Corresp",
                 {{message(QStringLiteral("col.filial")), 200},
                  {kvtr::tr("u_ExportImport.Correspondentor.initDataSet", u"Текущая база данных"), 220},
                  {QStringLiteral("ID"), 50}});
    grid_Corresp->setSelectionBehavior(QAbstractItemView::SelectItems);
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
    const auto description = corresp_.getCorrespTables().find(table_);
    setWindowTitle(message(QStringLiteral("IDS_0")) + (description == corresp_.getCorrespTables().end()
                                                           ? table_
                                                           : description->second.description));
    connect(but_Dir, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { but_DirClick(); }); });
    connect(but_OK, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { but_OKClick(); }); });
    connect(but_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    refill();
}

void TFCorresp::refill() {
    const std::vector<Correspondentor::CorrespRow> rows = corresp_.initDataSet(table_);
    const std::vector<Correspondentor::OfficeRow> free = corresp_.fillOfficePickList(table_);
    grid_Corresp->setRowCount(static_cast<int>(rows.size()));
    branchIds_.clear();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const Correspondentor::CorrespRow& row = rows[r];
        branchIds_.push_back(row.idInFilial);
        setCell(grid_Corresp, r, 0, row.nameFromFilial);
        setCell(grid_Corresp, r, 2, QString::number(row.idInFilial));
        // Each entry carries its office id: two rows named alike are two entries.
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("NAME_IN_OFFICE"));
        combo->addItem(QString(), 0);
        if (row.idInOffice > 0) combo->addItem(row.nameInOffice, row.idInOffice);
        for (const Correspondentor::OfficeRow& office : free) combo->addItem(office.name, office.id);
        combo->setCurrentIndex(row.idInOffice > 0 ? 1 : 0);
        connect(combo, &QComboBox::activated, this,
                [this, r](int index) { ui::runGuarded([this, r, index] { chooseOfficeRow(r, index); }); });
        grid_Corresp->setCellWidget(r, 1, combo);
    }
}

void TFCorresp::chooseOfficeRow(int row, int index) {
    auto* combo = qobject_cast<QComboBox*>(grid_Corresp->cellWidget(row, 1));
    if (!combo || row >= static_cast<int>(branchIds_.size())) return;
    corresp_.nameInOfficeChange(table_, branchIds_[row], combo->itemData(index).toInt());
    // The lists change with the choice; the cell that signalled is replaced after its signal.
    QTimer::singleShot(0, this, [this] { ui::runGuarded([this] { refill(); }); });
}

void TFCorresp::but_DirClick() {
    fb::Database* db = TolvMain::getZarvelDb();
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
        TolvLogic::DirAddServices list(TolvLogic::astALL, nullptr);
        form.showBook(0, &list, message(QStringLiteral("IDS_87")), false, core::Variant(),
                      QStringLiteral("ID"));
    }
    refill();
}

void TFCorresp::but_OKClick() {
    // An unmatched row the file never uses does no harm; a line that uses one stops the import.
    if (!corresp_.isAllHaveCorresp(QString())) ui::showWarning(message(QStringLiteral("IDS_1")));
    setModalResult(ui::ModalResult::Ok);
}

// ---- TFImport ---------------------------------------------------------------------------------------

TFImport::TFImport(QWidget* owner)
    : ui::Form(QStringLiteral("FImport"), owner,
               Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint) {
    addMessages(kImportTexts);
    buildLayout();
    applyLanguage();
    pc_Import->setTabText(0, message(QStringLiteral("ts_Contracts")));
    pc_Import->setTabText(1, message(QStringLiteral("ts_Acts")));
    setPlacementStorage(defaultPlacementFile(), QStringLiteral("TFImport"));
    connect(bt_Import, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_ImportClick(); }); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_CancelClick(); }); });
}

TFImport::~TFImport() {
    rollback();
}

void TFImport::buildLayout() {
    const ui::FormBuilder build(*this);
    resize(720, 560);
    build.caption(this, "windowTitle", QStringLiteral("Импорт"), QStringLiteral("Імпорт"));
    gb_File = build.groupBox("gb_File", QStringLiteral("Данные о файле импорта:"),
                             QStringLiteral("Дані про файл імпорту:"));
    const ui::FormBuilder inFile = build.in(gb_File);
    auto* header = new QGridLayout(gb_File);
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
    const auto page = [&](const char* name,
                          std::initializer_list<std::tuple<QString, QString, QTableWidget*>> parts) {
        auto* widget = build.make<QWidget>(name);
        auto* splitter = new QSplitter(Qt::Vertical, widget);
        for (const auto& [ru, uk, grid] : parts) {
            auto* box = new QWidget(splitter);
            auto* layout = new QVBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            auto* label = build.in(box).label(ru, uk);
            layout->addWidget(label);
            grid->setParent(box);
            layout->addWidget(grid, 1);
            splitter->addWidget(box);
        }
        auto* layout = new QVBoxLayout(widget);
        layout->addWidget(splitter);
        return widget;
    };
    const auto t = [this](const char* key) { return message(QString::fromLatin1(key)); };
    grid_contracts = makeGrid(build, "grid_contracts", {{t("col.contract"), 72}, {t("col.status"), 495}});
    grid_registers = makeGrid(build, "grid_registers",
                              {{t("col.number"), 68}, {t("col.date"), 95}, {t("col.status"), 415}});
    grid_orders =
        makeGrid(build, "grid_orders", {{t("col.number"), 68}, {t("col.date"), 95}, {t("col.status"), 415}});
    grid_givenActs = makeGrid(build, "grid_givenActs",
                              {{t("col.number"), 80},
                               {t("col.date"), 80},
                               {t("col.ware_to"), 160},
                               {t("col.type_subj"), 105},
                               {t("col.status"), 80}});
    grid_usualActs = makeGrid(
        build, "grid_usualActs",
        {{t("col.number"), 50}, {t("col.date"), 99}, {t("col.type_subj_usual"), 150}, {t("col.status"), 80}});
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
    rollback();
    finished_ = false;
    trn = udb::createTransaction(TolvMain::getZarvelDb());
    trn->setParams(
        {QStringLiteral("read_committed"), QStringLiteral("rec_version"), QStringLiteral("nowait")});
    trn->setDefaultAction(fb::TransactionAction::Rollback);
    trn->start();
    importer_ = std::make_unique<Importer>(trn.get());
    try {
        {
            const Busy busy;
            importer_->unzipImportFile(path);
            importer_->checkBeforeImport();
        }
        importer_->importFromFile(alwaysMatch, [this](Correspondentor& corresp, const QString& table) {
            TFCorresp form(corresp, table, this);
            return form.showModal() == ui::ModalResult::Ok;
        });
    } catch (const ImportCancelled& e) {
        rollback();
        ui::showInfo(e.message());
        return false;
    } catch (const ImportStopped&) {
        // The engine has shown its box already.
        rollback();
        return false;
    } catch (const std::exception& e) {
        rollback();
        ui::handleException(e);
        return false;
    }
    return true;
}

void TFImport::rollback() {
    importer_.reset();
    if (trn && trn->inTransaction()) trn->rollback();
    trn.reset();
}

void TFImport::fillDataSet() {
    const ExchangeHeader& h = importer_->header();
    L_PointNum->setText(h.pointNumber);
    L_PointDescr->setText(h.pointDescription);
    L_Period->setText(h.periodStart.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" - ") +
                      h.periodEnd.toString(QStringLiteral("dd.MM.yyyy")));
    L_verNum->setText(h.version);
    try {
        const int language = ui::Form::language();
        const auto fill = [&](Importer::DocKind kind, QTableWidget* grid,
                              const std::function<QStringList(fb::Query&)>& cells) {
            const std::map<int, QString>& statuses = importer_->statuses(kind);
            ufb::AutoQuery q(importer_->reviewSql(kind, language), trn.get());
            grid->setRowCount(0);
            for (q->open(); !q->eof(); q->next()) {
                const int row = grid->rowCount();
                grid->insertRow(row);
                QStringList values = cells(*q.get());
                const auto status = statuses.find(
                    q->field(kind == Importer::DocKind::Order || kind == Importer::DocKind::Register ? 3 : 0)
                        ->asInteger());
                values << (status == statuses.end() ? QString() : status->second);
                for (int c = 0; c < values.size(); ++c) setCell(grid, row, c, values[c]);
                grid->item(row, 0)->setData(
                    Qt::UserRole,
                    q->field(kind == Importer::DocKind::Order || kind == Importer::DocKind::Register ? 3 : 0)
                        ->asInteger());
            }
        };
        const auto text = [](fb::Query& q, int i) {
            return q.field(i)->isNull() ? QString() : q.field(i)->value().toText();
        };
        const auto number = [&](fb::Query& q) {
            return message(q.field(1)->asInteger() == 1 ? QStringLiteral("IDS_25")
                                                        : QStringLiteral("IDS_24")) +
                   text(q, 0);
        };
        fill(Importer::DocKind::Contract, grid_contracts,
             [&](fb::Query& q) { return QStringList{text(q, 1)}; });
        fill(Importer::DocKind::Register, grid_registers, [&](fb::Query& q) {
            return QStringList{number(q), day(q.field(2)->value())};
        });
        fill(Importer::DocKind::Order, grid_orders, [&](fb::Query& q) {
            return QStringList{number(q), day(q.field(2)->value())};
        });
        fill(Importer::DocKind::UsualAct, grid_usualActs, [&](fb::Query& q) {
            return QStringList{text(q, 1), day(q.field(2)->value()), text(q, 3)};
        });
        fill(Importer::DocKind::GivenAct, grid_givenActs, [&](fb::Query& q) {
            return QStringList{text(q, 1), day(q.field(2)->value()), text(q, 5), text(q, 3)};
        });
        // The destination warehouse of an act for the central office: a list of the places, the id stored.
        std::vector<std::pair<int, QString>> places;
        {
            ufb::AutoQuery q(QStringLiteral("select PLACE_ID, PLACE_NAME from PLACES order by PLACE_NAME"),
                             trn.get());
            for (q->open(); !q->eof(); q->next())
                places.emplace_back(q->field(0)->asInteger(), text(*q.get(), 1));
        }
        for (int r = 0; r < grid_givenActs->rowCount(); ++r) {
            const int actId = grid_givenActs->item(r, 0)->data(Qt::UserRole).toInt();
            const QString current = grid_givenActs->item(r, 2)->text();
            auto* combo = new QComboBox;
            combo->setObjectName(QStringLiteral("ware_to"));
            combo->addItem(QString(), 0);
            for (const auto& [id, name] : places) combo->addItem(name, id);
            combo->setCurrentIndex(std::max(0, combo->findText(current)));
            connect(combo, &QComboBox::activated, this, [this, combo, actId](int index) {
                ui::runGuarded([&] {
                    const int place = combo->itemData(index).toInt();
                    if (place > 0) importer_->setWarehouse(actId, place);
                });
            });
            grid_givenActs->setCellWidget(r, 2, combo);
        }
    } catch (core::Exception& e) {
        e.setMessage(e.message() + QStringLiteral("\n\nFunc: TFImport::fillDataSet()\nLine: f_Import ") +
                     QString::number(__LINE__));
        throw;
    }
}

void TFImport::formShow() {
    bt_Import->setFocus();
}

void TFImport::formClose() {
    if (finished_ || !trn) return;
    if (modalResult() == ui::ModalResult::Ok) {
        const QString missing = importer_->givenActWithoutWarehouse();
        if (!missing.isEmpty()) {
            pc_Import->setCurrentWidget(ts_Acts);
            throw core::Exception(message(QStringLiteral("IDS_0")) + missing);
        }
        trn->commit();
        finished_ = true;
        importer_.reset();
        trn.reset();
        return;
    }
    finished_ = true;
    rollback();
    ui::showInfo(message(QStringLiteral("IDS_1")));
}

void TFImport::bt_ImportClick() {
    setModalResult(ui::ModalResult::Ok);
}

void TFImport::bt_CancelClick() {
    setModalResult(ui::ModalResult::Cancel);
}

void TFImport::scExecute() {
    TFImportBefore before;
    if (before.showModal() != ui::ModalResult::Ok) return;
    TFImport form;
    if (!form.runImport(before.fileName(), before.chbox_doCorresp->isChecked())) return;
    form.fillDataSet();
    form.pc_Import->setCurrentWidget(form.ts_Contracts);
    form.showModal();
}

std::vector<std::pair<QString, QString>> importFormTexts(int language) {
    std::vector<std::pair<QString, QString>> texts = kvtr::textsIn(kImportTexts, language);
    for (auto& [key, value] : texts) key = QStringLiteral("f_Import.") + key;
    return texts;
}

}  // namespace ExportImport
