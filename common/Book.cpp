#include "Book.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "kvF_SetGridColumns.h"
#include "kv_BookPick.h"
#include "kv_DataSetWrapper.h"
#include "kv_DbGridUtl.h"
#include "kv_Exception.h"
#include "kv_FbUtil.h"
#include "kv_QueryWrapper.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/data/Field.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Error.h"
#include "platform/fb/Query.h"
#include "platform/fb/Transaction.h"
#include "platform/os/IniFile.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/FormBuilder.h"
#include "platform/ui/Words.h"

namespace ufb {

namespace {

const QString kSection = QStringLiteral("TFDSWrapperBook");

// The sort expression that replaces a column's field name in searches; the no-sort marker names no
// column, so such a column searches by its field.
QString searchName(const grid::Column& c, const DataSetWrapper& w) {
    return c.sortExpression.isEmpty() || c.sortExpression == w.noSortMarker ? c.fieldName : c.sortExpression;
}

// The server's refusals of a row as the directory tells them.
enum class Refused {
    NamedElsewhere,  // a deleted row others still name
    LinkMissing,     // a saved row names a row that is not there, or others name what it changed
    ValueTaken,      // a unique value another row has
    ValueMissing,    // a column that takes no empty value
    NotAllowed,      // a check of the table
    TooLarge,        // a value the column cannot hold
    Changed,         // the row changed or went at another workstation meanwhile
    TypeCharged,     // a service type's event or key changed, or the type deleted, while a charge of it
                     // is being saved at another workstation
    InLimbo,         // a row a prepared transaction of an earlier connection holds, until its owner ends it
    ServiceType,     // a service of no type of the directory
    NoRight,         // a table or routine the user's role is not granted
    Exception,       // any other exception of the database's rules
    Other,           // a failure rather than a refusal
};

struct BookRefusal {
    Refused kind = Refused::Other;
    QString column;  // the column the server names, when it names one
};

QString captured(const QString& text, const char* pattern) {
    const QRegularExpression re(QString::fromLatin1(pattern));
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

BookRefusal refusalOf(const fb::Error& e, bool deleting) {
    // A charge holds its type by a row of its transaction, gone when the transaction ends: the type's
    // change meets only charges not committed yet.
    if (e.hasGdsCode(fb::gds::ForeignKey) && e.fullText().contains(QLatin1String("SERVICE_TYPE_HOLDS_TYPE")))
        return {Refused::TypeCharged};
    if (e.hasGdsCode(fb::gds::ForeignKey)) return {deleting ? Refused::NamedElsewhere : Refused::LinkMissing};
    if (e.hasGdsCode(fb::gds::UserException) || e.hasGdsCode(fb::gds::UserExceptionText)) {
        // ROW_IN_USE where a row check stands in for a key (on a save: the row's key changed while
        // others name it), NO_SERVICE_TYPE where a charge needs a type of the directory.
        if (e.raised("ROW_IN_USE")) return {deleting ? Refused::NamedElsewhere : Refused::LinkMissing};
        if (e.raised("NO_SERVICE_TYPE")) return {Refused::ServiceType};
        return {Refused::Exception};
    }
    if (e.hasGdsCode(fb::gds::UniqueKey) || e.hasGdsCode(fb::gds::DuplicateValue))
        return {Refused::ValueTaken, captured(e.fullText(), R"re(Problematic key value is \("([^"]+)")re")};
    if (e.hasGdsCode(fb::gds::NotValid))
        return {Refused::ValueMissing, captured(e.fullText(), R"re(column "[^"]*"\."([^"]+)")re")};
    if (e.hasGdsCode(fb::gds::CheckConstraint)) return {Refused::NotAllowed};
    if (e.hasGdsCode(fb::gds::NoPermission)) return {Refused::NoRight};
    if (e.hasGdsCode(fb::gds::Arithmetic) || e.hasGdsCode(fb::gds::StringTruncation) ||
        e.hasGdsCode(fb::gds::NumericRange))
        return {Refused::TooLarge};
    if (e.heldByAnother()) return {Refused::Changed};
    if (e.heldInLimbo()) return {Refused::InLimbo};
    return {};
}

bool editing(const data::Dataset& ds) {
    return ds.state() == data::DatasetState::Edit || ds.state() == data::DatasetState::Insert;
}

}  // namespace

TBookForm::TBookForm(QWidget* owner, const QString& key)
    : ui::Form(QStringLiteral("BookForm"), owner,
               Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint),
      storageKey(key) {
    buildLayout();
    applyTexts();
    wire();
}

// ---- layout ---------------------------------------------------------------------------------------

void TBookForm::buildLayout() {
    const ui::FormBuilder build(*this);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    setFont(f);
    setSizeGripEnabled(true);

    // The list, with the columns button over its top right corner and the key hints at its right.
    DBGrid1 = build.make<ui::DbGrid>("DBGrid1", grid::GridKind::Eh);
    DBGrid1->setDataSource(&DataSource1);
    DBGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    DBGrid1->setShowHint(true);
    // Parented by the grid's scroll bar it is placed on.
    pnl_BtnSetGrid = ui::FormBuilder::named(new QFrame, "pnl_BtnSetGrid");
    auto* btnLayout = new QHBoxLayout(pnl_BtnSetGrid);
    btnLayout->setContentsMargins(0, 0, 0, 0);
    bt_SetGrid = build.in(pnl_BtnSetGrid).make<QToolButton>("bt_SetGrid");
    bt_SetGrid->setAutoRaise(true);
    bt_SetGrid->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    bt_SetGrid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    btnLayout->addWidget(bt_SetGrid);
    DBGrid1->addScrollBarWidget(pnl_BtnSetGrid, Qt::AlignTop);

    auto* hints = new QWidget(this);
    hints->setFixedWidth(125);
    auto* hintsLayout = new QVBoxLayout(hints);
    hintsLayout->setContentsMargins(6, 0, 0, 0);
    QLabel** labels[] = {&Label1, &Label2, &Label3, &Label4};
    for (int i = 0; i < 4; ++i) {
        *labels[i] = new QLabel(hints);
        (*labels[i])->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        hintsLayout->addWidget(*labels[i]);
    }
    hintsLayout->addStretch(1);

    // The search box and the mode group share the strip above the buttons.
    gr_BoxSerach = build.make<QGroupBox>("gr_BoxSerach");
    const ui::FormBuilder inSearch = build.in(gr_BoxSerach);
    Label5 = inSearch.make<QLabel>("Label5");
    FieldsCombo = inSearch.make<QComboBox>("FieldsCombo");
    FieldsCombo->setEditable(true);
    FieldsCombo->setInsertPolicy(QComboBox::NoInsert);
    FieldsCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FieldsCombo->setMinimumContentsLength(8);
    Label6 = inSearch.make<QLabel>("Label6");
    FieldValueEdit = inSearch.make<QLineEdit>("FieldValueEdit");
    Label5->setBuddy(FieldsCombo);
    Label6->setBuddy(FieldValueEdit);
    auto* searchLayout = new QGridLayout(gr_BoxSerach);
    searchLayout->setContentsMargins(6, 4, 6, 6);
    searchLayout->setVerticalSpacing(4);
    searchLayout->addWidget(Label5, 0, 0);
    searchLayout->addWidget(FieldsCombo, 0, 1);
    searchLayout->addWidget(Label6, 1, 0);
    searchLayout->addWidget(FieldValueEdit, 1, 1);
    searchLayout->setColumnStretch(1, 1);

    rg_Mode = build.make<QGroupBox>("rg_Mode");
    rg_ModeItem0 = build.in(rg_Mode).make<QRadioButton>("rg_ModeItem0");
    rg_ModeItem1 = build.in(rg_Mode).make<QRadioButton>("rg_ModeItem1");
    rg_ModeItems = new QButtonGroup(this);
    rg_ModeItems->addButton(rg_ModeItem0, 0);
    rg_ModeItems->addButton(rg_ModeItem1, 1);
    auto* modeLayout = new QVBoxLayout(rg_Mode);
    modeLayout->setContentsMargins(6, 4, 6, 6);
    modeLayout->addWidget(rg_ModeItem0);
    modeLayout->addWidget(rg_ModeItem1);
    modeLayout->addStretch(1);

    EditorAct = build.make<QAction>("EditorAct");
    EditorAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    ViewAct = build.make<QAction>("ViewAct");
    ViewAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    for (QAction* a : {EditorAct, ViewAct}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }

    btn_OK = build.make<QPushButton>("btn_OK");
    bt_Cancel = build.make<QPushButton>("bt_Cancel");
    for (QPushButton* b : {btn_OK, bt_Cancel}) b->setMinimumWidth(90);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(DBGrid1, 1);
    top->addWidget(hints);
    auto* strip = new QHBoxLayout;
    strip->addWidget(gr_BoxSerach, 1);
    strip->addWidget(rg_Mode);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    layout->addLayout(top, 1);
    layout->addLayout(strip);
    layout->addLayout(ui::FormBuilder::buttonRow({btn_OK, bt_Cancel}));

    setMinimumWidth(444);
    resize(498, 431);
}

// ---- texts ----------------------------------------------------------------------------------------

namespace {

const kvtr::Text kTexts[] = {
    {"IDS_0", u"Справочник", u"Довідник"},
    {"IDS_1", u"Любое(текст)", u"Будьяке (текст)"},
    {"IDS_2", u"Нельзя удалить текущую запись, так как информация по ней \\nиспользуется в других записях.",
     u"Неможливо вилучити записи, бо вони використовуються в інших записах."},
    {"IDS_12", u"ОК", u"OK"},
    {"IDS_13", u"Выбрать", u"Вибрати"},
    // What the server or the platform refused, told as the row the user acted on and why.
    {"rowNotDeleted", u"Запись «%1» не удалена.", u"Запис «%1» не вилучено."},
    {"rowNotSaved", u"Запись «%1» не сохранена.", u"Запис «%1» не збережено."},
    {"unnamedNotDeleted", u"Запись не удалена.", u"Запис не вилучено."},
    {"unnamedNotSaved", u"Запись не сохранена.", u"Запис не збережено."},
    // The list's changes whose commit the connection's end met, as its words name them.
    {"inDoubt", u"изменения справочника «%1»", u"зміни довідника «%1»"},
    {"linkMissing",
     u"Она ссылается на запись, которой нет, или другие записи ссылаются на её прежнее значение.",
     u"Він посилається на запис, якого немає, або інші записи посилаються на його попереднє значення."},
    {"valueTaken", u"Значение поля «%1» уже есть в другой записи.",
     u"Значення поля «%1» вже є в іншому записі."},
    {"valueTakenUnnamed", u"Такое значение уже есть в другой записи.",
     u"Таке значення вже є в іншому записі."},
    {"valueMissingUnnamed", u"Не задано обязательное значение.", u"Не задано обов'язкове значення."},
    {"valueNotAllowed", u"Значение не допускается правилами базы данных.",
     u"Значення не допускається правилами бази даних."},
    {"valueTooLarge", u"Значение не помещается в поле базы данных.",
     u"Значення не вміщується в поле бази даних."},
    {"rowChanged", u"Запись изменена или удалена на другом рабочем месте.",
     u"Запис змінено або вилучено на іншому робочому місці."},
    {"typeCharged",
     u"Услугу этого вида сейчас начисляют на другом рабочем месте, и начисление ещё не сохранено: событие "
     u"вида нельзя изменить, а вид удалить, пока это начисление не сохранят или не отменят.",
     u"Послугу цього виду зараз нараховують на іншому робочому місці, і нарахування ще не збережено: подію "
     u"виду не можна змінити, а вид вилучити, доки це нарахування не збережуть або не скасують."},
    {"rowInLimbo",
     u"Запись держит незавершённая транзакция прежнего подключения: её подготовили к записи, но не записали "
     u"и не отменили. Изменить запись можно, когда владелец базы данных завершит эту транзакцию.",
     u"Запис тримає незавершена транзакція попереднього підключення: її підготували до запису, але не "
     u"записали й не скасували. Змінити запис можна, коли власник бази даних завершить цю транзакцію."},
    {"serviceType", u"Услуга начисляется только по виду услуги из справочника, у которого есть событие.",
     u"Послуга нараховується лише за видом послуги з довідника, що має подію."},
    {"noRight", u"Сервер базы данных не дал на это действие прав.",
     u"Сервер бази даних не надав на цю дію прав."},
    {"serverRefused", u"Сервер базы данных отказал в этом действии.",
     u"Сервер бази даних відмовив у цій дії."},
    {"serverFailed", u"Сервер базы данных не выполнил это действие:",
     u"Сервер бази даних не виконав цю дію:"},
};

}  // namespace

void TBookForm::applyTexts() {
    // The captions follow the language; the messages are asked for as they are needed.
    addCaption(this, "windowTitle", QStringLiteral("Справочник"), QStringLiteral("Довідник"));
    addCaption(bt_SetGrid, "toolTip", QStringLiteral("Настройка колонок таблицы"),
               QStringLiteral("Настроювання колонок таблиці"));
    addCaption(Label1, "text", QStringLiteral("Вставить: Down, Ins"), QStringLiteral("Вставити: Down, Ins"));
    addCaption(Label2, "text", QStringLiteral("Удалить: Ctrl+Del"), QStringLiteral("Вилучити: Ctrl+Del"));
    addCaption(Label3, "text", QStringLiteral("Редакт: Enter, F2"), QStringLiteral("Редаг: Enter, F2"));
    addCaption(Label4, "text", QStringLiteral("Отмена: Esc"), QStringLiteral("Скасувати: Esc"));
    addCaption(gr_BoxSerach, "title", QStringLiteral("Поиск"), QStringLiteral("Пошук"));
    addCaption(Label5, "text", QStringLiteral("Поле"), QStringLiteral("Поле"));
    addCaption(Label6, "text", QStringLiteral("Значение"), QStringLiteral("Значення"));
    addCaption(rg_Mode, "title", QStringLiteral("Режим"), QStringLiteral("Режим"));
    addCaption(rg_ModeItem0, "text", QStringLiteral("Редактор [Ctrl+E]"),
               QStringLiteral("Редактор [Ctrl+E]"));
    addCaption(rg_ModeItem1, "text", QStringLiteral("Просмотр [Ctrl+W]"),
               QStringLiteral("Перегляд [Ctrl+W]"));
    addCaption(EditorAct, "text", QStringLiteral("Редактор"), QStringLiteral("Редактор"));
    addCaption(ViewAct, "text", QStringLiteral("Просмотр"), QStringLiteral("Перегляд"));
    addCaption(btn_OK, "text", QStringLiteral("ОК/Выбрать"), QStringLiteral("OK/Вибрати"));
    addCaption(bt_Cancel, "text", QStringLiteral("Отмена"), QStringLiteral("Скасувати"));
    addMessages(kTexts);
    applyLanguage();
}

// ---- wiring ---------------------------------------------------------------------------------------

void TBookForm::wire() {
    setCancelButton(bt_Cancel);
    setDefaultButton(nullptr);  // Enter confirms only from the grid and the search text
    filterOptions_.caseInsensitive = true;
    filterOptions_.noPartialCompare = false;

    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this);
    DBGrid1->setPostFailure([this](const core::Exception& e, ui::DbGrid::RowAction action) {
        data::Dataset* ds = DataSource1.dataSet();
        return ds && tellRefused(e, *ds, action);
    });
    DBGrid1->setRowRemover([this] { removeRow(); });
    connect(rg_ModeItems, &QButtonGroup::idClicked, this,
            [this](int) { ui::runGuarded([this] { rg_ModeClick(); }); });
    connect(EditorAct, &QAction::triggered, this, [this] { ui::runGuarded([this] { selectMode(0); }); });
    connect(ViewAct, &QAction::triggered, this, [this] { ui::runGuarded([this] { selectMode(1); }); });
    // OK saves the list's edits, the cell being typed first, or picks the row highlighted.
    onSave(btn_OK, [this] { btn_OKClick(); });
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { bt_CancelClick(); }); });
    connect(bt_SetGrid, &QToolButton::clicked, this,
            [this] { ui::runGuarded([this] { bt_SetGridClick(); }); });
    connect(FieldsCombo, &QComboBox::currentTextChanged, this,
            [this] { ui::runGuarded([this] { quickSearch(); }); });
    connect(FieldValueEdit, &QLineEdit::textChanged, this,
            [this] { ui::runGuarded([this] { quickSearch(); }); });
    connect(FieldValueEdit, &QLineEdit::returnPressed, this, [this] {
        ui::runGuarded([this] {
            if (showMode()) btn_OKClick();
        });
    });
}

TBookForm::~TBookForm() {
    // The hook goes before the grid it stands on.
    gridHandler.reset();
}

// ---- Interfaces -----------------------------------------------------------------------------------

bool TBookForm::showBook(int mode, DataSetWrapper* w, const QString& caption, bool canChangeMode,
                         const core::Variant& keyValue, const QString& keyField) {
    setMode(mode);
    enableModeChange(canChangeMode);
    openedToPick_ = mode == 1;
    setWrapper(w, keyField, keyValue);
    setWindowTitle(caption.isEmpty() ? message(QStringLiteral("IDS_0")) : caption);
    showModal();
    return picked;
}

void TBookForm::installPicker() {
    setBookPicker([](const BookPick& pick) -> PickedRow {
        TBookForm form(nullptr, pick.storageKey);
        if (!form.showBook(1, pick.wrapper, pick.caption, false, pick.keyValue, pick.keyField))
            return std::nullopt;
        return form.pickedValues;
    });
}

void TBookForm::setMode(int mode) {
    if (mode != 0 && mode != 1) {
        throw utl::KVException(
            kSection, 1,
            utl::placeTrailer(QStringLiteral("TBookForm::setMode"), QStringLiteral("Book"), 354));
    }
    selectMode(mode);
}

bool TBookForm::showMode() const {
    switch (modeItem()) {
        case 0:
            return false;
        case 1:
            return true;
        default:
            throw utl::KVException(
                kSection, 1,
                utl::placeTrailer(QStringLiteral("TBookForm::showMode"), QStringLiteral("Book"), 371));
    }
}

void TBookForm::enableModeChange(bool enable) {
    rg_Mode->setEnabled(enable);
    EditorAct->setEnabled(enable);
    ViewAct->setEnabled(enable);
}

void TBookForm::setWrapper(DataSetWrapper* w, const QString& keyField, const core::Variant& keyValue) {
    wrapper = w;
    keyField_ = keyField;
    w->bindGridEh(DBGrid1);
    keepChangesOnSort();
    data::Dataset* ds = DataSource1.dataSet();
    if (!ds->active()) {
        closeDatasetOnExit = true;
        w->open();
    }
    // The columns button only when some column may be hidden: not every column's field is required.
    bool anyOptional = false;
    for (const grid::Column& c : DBGrid1->columns()) {
        if (!ds->fieldByName(c.fieldName).required()) anyOptional = true;
    }
    pnl_BtnSetGrid->setVisible(anyOptional);
    if (!keyValue.isUnassigned()) ds->locate(keyField, keyValue);
}

// ---- Modes ----------------------------------------------------------------------------------------

int TBookForm::modeItem() const {
    return rg_ModeItems->checkedId();
}

void TBookForm::selectMode(int item) {
    QAbstractButton* b = rg_ModeItems->button(item);
    if (!b) return;
    {
        const QSignalBlocker block(rg_ModeItems);
        b->setChecked(true);
    }
    rg_ModeClick();
}

void TBookForm::rg_ModeClick() {
    if (modeItem() == 0) {
        btn_OK->setText(message(QStringLiteral("IDS_12")));
        rowSelect_ = false;
        DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
        DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
        DBGrid1->setReadOnly(false);
    } else if (modeItem() == 1) {
        btn_OK->setText(message(QStringLiteral("IDS_13")));
        try {
            applyEdits();
        } catch (...) {
            // A row that cannot be posted keeps the list in editing.
            const QSignalBlocker block(rg_ModeItems);
            rg_ModeItem0->setChecked(true);
            btn_OK->setText(message(QStringLiteral("IDS_12")));
            throw;
        }
        rowSelect_ = true;
        DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
        DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
        DBGrid1->setReadOnly(true);
    }
    if (isVisible()) DBGrid1->setFocus();
}

// ---- Saving, cancelling, confirming ---------------------------------------------------------------

namespace {

TBookForm::RefusalWords& refusalWords() {
    static TBookForm::RefusalWords words;
    return words;
}

}  // namespace

void TBookForm::setRefusalWords(RefusalWords words) {
    refusalWords() = std::move(words);
}

QString TBookForm::rowName(const std::vector<core::Variant>* values) const {
    const data::Dataset* ds = DataSource1.dataSet();
    if (!ds) return QString();
    // The first text the user reads in the row: a visible column that shows a text as it is stored.
    for (const grid::Column& c : DBGrid1->columns()) {
        if (!c.visible || c.checkBox || !c.keyList.isEmpty()) continue;
        const data::Field* f = ds->findField(c.fieldName);
        if (!f || f->kind() != data::FieldKind::Data || f->dataType() != data::DataType::String) continue;
        const auto at = static_cast<size_t>(f->index());
        const core::Variant v = !values ? f->value() : at < values->size() ? (*values)[at] : core::Variant();
        const QString text = v.isEmpty() ? QString() : v.toText().trimmed();
        if (!text.isEmpty()) return text;
    }
    return QString();
}

QString TBookForm::refusalMessage(const std::exception& e, ui::DbGrid::RowAction action,
                                  const QString& row) const {
    const bool deleting = action == ui::DbGrid::RowAction::Delete;
    QString reason;
    if (const auto* field = dynamic_cast<const data::ConversionError*>(&e)) {
        reason = ui::conversionMessage(*field, DBGrid1->titleOf(field->fieldName())) + u'.';
    } else if (QString words = refusalWords() ? refusalWords()(e) : QString(); !words.isEmpty()) {
        reason = std::move(words);
    } else if (const auto* server = dynamic_cast<const fb::Error*>(&e)) {
        const BookRefusal refused = refusalOf(*server, deleting);
        const QString title = refused.column.isEmpty() ? QString() : DBGrid1->titleOf(refused.column);
        switch (refused.kind) {
            case Refused::NamedElsewhere:
                reason = message(QStringLiteral("IDS_2"));
                break;
            case Refused::LinkMissing:
                reason = message(QStringLiteral("linkMissing"));
                break;
            case Refused::ValueTaken:
                reason = title.isEmpty() ? message(QStringLiteral("valueTakenUnnamed"))
                                         : ui::fillIn(message(QStringLiteral("valueTaken")), {title});
                break;
            case Refused::ValueMissing:
                reason = title.isEmpty() ? message(QStringLiteral("valueMissingUnnamed"))
                                         : ui::fillIn(ui::platformText("Missing"), {QString(), title}) + u'.';
                break;
            case Refused::NotAllowed:
                reason = message(QStringLiteral("valueNotAllowed"));
                break;
            case Refused::TooLarge:
                reason = message(QStringLiteral("valueTooLarge"));
                break;
            case Refused::Changed:
                reason = message(QStringLiteral("rowChanged"));
                break;
            case Refused::TypeCharged:
                reason = message(QStringLiteral("typeCharged"));
                break;
            case Refused::InLimbo:
                reason = message(QStringLiteral("rowInLimbo"));
                break;
            case Refused::ServiceType:
                reason = message(QStringLiteral("serviceType"));
                break;
            case Refused::NoRight:
                reason = message(QStringLiteral("noRight"));
                break;
            case Refused::Exception:
                reason = message(QStringLiteral("serverRefused"));
                break;
            case Refused::Other:
                // Not a refusal but a failure (the connection, the disk): the server's own account of it.
                reason = message(QStringLiteral("serverFailed")) + u'\n' + server->message();
                break;
        }
    } else if (const auto* kept = dynamic_cast<const core::Exception*>(&e); kept && deleting) {
        // The list's own refusal of a deletion (a row it keeps), in the list's words.
        reason = kept->message();
    } else {
        return QString();
    }
    const QString lead =
        row.isEmpty()
            ? message(deleting ? QStringLiteral("unnamedNotDeleted") : QStringLiteral("unnamedNotSaved"))
            : ui::fillIn(message(deleting ? QStringLiteral("rowNotDeleted") : QStringLiteral("rowNotSaved")),
                         {row});
    return lead + QStringLiteral("\n\n") + reason;
}

bool TBookForm::tellRowFailure(const std::exception& e, ui::DbGrid::RowAction action, const QString& row) {
    // What the refusal words do not name, the application may: a connection gone.
    const bool refusal = refusalWords() && !refusalWords()(e).isEmpty();
    if (!refusal && !dynamic_cast<const data::ConversionError*>(&e) && ui::tellWhole(e)) return true;
    ui::dialogs().message(refusalMessage(e, action, row), ui::MsgType::Error, ui::Button::Ok, QString());
    return false;
}

bool TBookForm::tellRefused(const std::exception& e, data::Dataset& ds, ui::DbGrid::RowAction action) {
    if (refusalMessage(e, action, QString()).isEmpty()) return false;
    // Named as the user typed it, before it goes back.
    const QString row = rowName(nullptr);
    // A statement the server refused left nothing behind: the row shows what is stored again. A value the
    // platform refused never reached the server: the row stays as typed, for the user to mend.
    if (!dynamic_cast<const data::ConversionError*>(&e) && editing(ds)) ds.cancel();
    tellRowFailure(e, action, row);
    return true;
}

void TBookForm::removeRow() {
    data::Dataset* ds = DataSource1.dataSet();
    if (!ds) return;
    // A deletion the server refuses at once leaves the row where it was; the grid tells it.
    ds->remove();
    auto* query = dynamic_cast<fb::Query*>(ds);
    if (!query || !query->cachedUpdates()) return;
    // A deletion is judged when it is made, not at OK: the list's changes up to it go to the server now,
    // in the list's transaction, which OK commits and Cancel rolls back.
    try {
        query->applyUpdates();
    } catch (const fb::Error& e) {
        const std::optional<fb::Query::PendingChange> failed = query->firstPending();
        query->cancelPendingUpdates();
        const bool deleting = !failed || failed->kind == fb::Query::UpdateKind::Delete;
        if (failed && ds->bookmarkValid(failed->row)) ds->gotoBookmark(failed->row);
        tellRowFailure(e, deleting ? ui::DbGrid::RowAction::Delete : ui::DbGrid::RowAction::Post,
                       failed ? rowName(&failed->values) : QString());
    }
}

bool TBookForm::applyEdits() {
    data::Dataset* ds = DataSource1.dataSet();
    if (!ds || !ds->active()) return true;
    const int recNo = ds->recNo();
    if (editing(*ds)) {
        try {
            ds->post();
        } catch (const core::Exception& e) {
            // Any other row that cannot be posted fails the click; the form stays open.
            if (!tellRefused(e, *ds, ui::DbGrid::RowAction::Post)) throw;
            return false;
        }
    }
    auto* query = dynamic_cast<fb::Query*>(ds);
    fb::Transaction* transaction = query ? query->transaction() : nullptr;
    bool saved = true;
    try {
        if (query && query->cachedUpdates()) query->applyUpdates();
        if (transaction && transaction->inTransaction()) {
            // A commit the connection's end meets may be stored: told by this directory's name.
            transaction->setCommitProbe(
                {ui::fillIn(message(QStringLiteral("inDoubt")), {windowTitle()}), {}});
            transaction->commitRetaining();
        }
    } catch (const fb::Error& e) {
        // The change that failed names its row, read before the rollback makes every change pending again.
        const std::optional<fb::Query::PendingChange> failed = query ? query->firstPending() : std::nullopt;
        const bool deleting = failed && failed->kind == fb::Query::UpdateKind::Delete;
        const QString row = failed ? rowName(&failed->values) : rowName(nullptr);
        if (transaction && transaction->inTransaction()) transaction->rollbackRetaining();
        // Reopening drops the refused changes, as closing a dataset drops its cached updates.
        if (query && query->cachedUpdates()) query->cancelUpdates();
        // A connection gone: told once, and nothing is read from it again (the list stays as it was, for
        // Cancel to close).
        if (tellRowFailure(e, deleting ? ui::DbGrid::RowAction::Delete : ui::DbGrid::RowAction::Post, row))
            return false;
        saved = false;
    }
    // A saved new row has the key the database gave it: the list reopens on that row wherever its
    // order puts it.
    const core::Variant key = saved ? keyToKeep(*ds) : core::Variant();
    ds->close();
    ds->open();
    if (!key.isUnassigned() && !key.isEmpty() && ds->locate(keyField_, key)) return saved;
    if (recNo > 0) ds->setRecNo(recNo);
    return saved;
}

core::Variant TBookForm::keyToKeep(data::Dataset& ds) const {
    if (keyField_.isEmpty() || !ds.findField(keyField_) || ds.isEmpty()) return {};
    return ds.fieldByName(keyField_).value();
}

bool TBookForm::keepChanges() {
    data::Dataset* ds = DataSource1.dataSet();
    if (!ds || !ds->active() || modeItem() == 1) return true;
    if (!DBGrid1->takeTypedRow()) return false;
    auto* query = dynamic_cast<fb::Query*>(ds);
    if (!query || !query->cachedUpdates() || !query->updatesPending()) return true;
    try {
        query->applyUpdates();
    } catch (const fb::Error& e) {
        const std::optional<fb::Query::PendingChange> failed = query->firstPending();
        query->cancelPendingUpdates();
        const bool deleting = failed && failed->kind == fb::Query::UpdateKind::Delete;
        if (failed && ds->bookmarkValid(failed->row)) ds->gotoBookmark(failed->row);
        tellRowFailure(e, deleting ? ui::DbGrid::RowAction::Delete : ui::DbGrid::RowAction::Post,
                       failed ? rowName(&failed->values) : QString());
        return false;
    }
    return true;
}

void TBookForm::keepChangesOnSort() {
    // The wrapper sorts by reading its list anew: the changes go first, and a refused one stops the sort.
    if (auto& clicked = DBGrid1->onTitleClick) {
        clicked = [this, run = clicked](int column) {
            if (keepChanges()) run(column);
        };
    }
    if (auto& marked = DBGrid1->onSortMarkingChanged) {
        marked = [this, run = marked] {
            if (keepChanges()) run();
        };
    }
}

void TBookForm::bt_CancelClick() {
    data::Dataset* ds = DataSource1.dataSet();
    // Only an editing list can hold changes to undo; a list shown for picking keeps its transaction.
    if (ds && modeItem() != 1) {
        if (ds->active() && editing(*ds)) ds->cancel();
        auto* query = dynamic_cast<fb::Query*>(ds);
        if (query) {
            if (query->cachedUpdates()) query->cancelUpdates();
            fb::Transaction* transaction = query->transaction();
            if (transaction && transaction->inTransaction()) transaction->rollbackRetaining();
        }
        try {
            ds->open();
        } catch (const fb::Error& e) {
            // A connection gone undid the changes itself: Cancel closes the window, and nothing is lost
            // that the user must be told of.
            const fb::Database* db = query ? query->database() : nullptr;
            if (!(db ? db->endedBy(e) : e.connectionEnded())) throw;
        }
    }
    setModalResult(ui::ModalResult::Cancel);
}

void TBookForm::btn_OKClick() {
    if (showMode()) {
        data::Dataset* ds = DataSource1.dataSet();
        if (!ds || ds->isEmpty()) return;
        picked = true;
        setModalResult(ui::ModalResult::Ok);
        return;
    }
    if (!applyEdits()) return;
    data::Dataset* ds = DataSource1.dataSet();
    if (openedToPick_ && ds && ds->active() && !ds->isEmpty()) picked = true;
    setModalResult(ui::ModalResult::Ok);
}

void TBookForm::pickAndClose() {
    picked = true;
    setModalResult(ui::ModalResult::Ok);
}

bool TBookForm::eventFilter(QObject* watched, QEvent* event) {
    if (rowSelect_) {
        if (watched == DBGrid1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
            ui::runGuarded([this] { pickAndClose(); });
            return true;
        }
        if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                ui::runGuarded([this] { pickAndClose(); });
                return true;
            }
        }
    }
    return ui::Form::eventFilter(watched, event);
}

// ---- Quick search ---------------------------------------------------------------------------------

void TBookForm::quickSearch() {
    data::Dataset* ds = DataSource1.dataSet();
    if (!ds || !wrapper || !keepChanges()) return;
    ds->setFiltered(false);
    auto* query = dynamic_cast<QueryWrapper*>(wrapper);
    if (query) {
        query->clearFilter();
        query->close();
        query->open();
    }
    // Upper-cased by the locale's rules; its quotes doubled, so that "Дем'яненко" searches too.
    const QString value = udb::quoteSql(FieldValueEdit->text().toUpper());

    QString condition;
    const int item =
        FieldsCombo->findText(FieldsCombo->currentText(), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (item == 0) {
        // Any text column.
        QStringList terms;
        for (const QString& name : searchFields) {
            const data::Field* f = ds->findField(name);
            if (f && f->kind() != data::FieldKind::Data) continue;
            terms << QStringLiteral("UPCASE(") + name + QStringLiteral(") LIKE '%") + value +
                         QStringLiteral("%'");
        }
        condition = terms.join(QStringLiteral(" or "));
    } else {
        const QString text = FieldsCombo->currentText();
        for (const grid::Column& c : DBGrid1->columns()) {
            if (c.title != text) continue;
            const data::Field* f = ds->findField(c.fieldName);
            const bool isDate = f && f->dataType() == data::DataType::Date;
            const QString name = searchName(c, *wrapper);
            if (name.isEmpty()) break;
            condition = QStringLiteral("UPCASE(") + name + QStringLiteral(") ");
            condition += isDate ? QStringLiteral("= '") + value + u'\''
                                : QStringLiteral(" LIKE '%") + value + QStringLiteral("%'");
            break;
        }
    }
    if (condition.isEmpty()) return;

    if (query) {
        try {
            query->addFilter(condition);
            query->close();
            query->open();
        } catch (...) {
            query->clearFilter();
            query->close();
            query->open();
            throw;
        }
        return;
    }
    ds->setFilter(condition, filterOptions_);
    ds->setFiltered(true);
}

void TBookForm::bt_SetGridClick() {
    QStringList required;
    if (data::Dataset* ds = DataSource1.dataSet()) {
        for (int i = 0; i < ds->fieldCount(); ++i) {
            if (ds->field(i)->required()) required << ds->field(i)->fieldName();
        }
    }
    required.sort(Qt::CaseInsensitive);
    TFSetGridColumns::scExecute(DBGrid1, required.join(QStringLiteral(", ")), QString());
}

// ---- Showing and closing --------------------------------------------------------------------------

void TBookForm::formShow() {
    // As wide as the columns need, within the screen.
    int wanted = 130;
    for (const grid::Column& c : DBGrid1->columns()) wanted += c.width;
    const QScreen* s = screen();
    if (s) wanted = std::min(wanted, s->geometry().width() - 50);
    resize(std::max(wanted, minimumWidth()), height());
    layout()->activate();
    if (s && !testAttribute(Qt::WA_Moved)) move(s->availableGeometry().center() - rect().center());

    data::Dataset* ds = DataSource1.dataSet();
    {
        const QSignalBlocker block(FieldsCombo);
        FieldsCombo->clear();
        FieldsCombo->addItem(message(QStringLiteral("IDS_1")));
        for (const grid::Column& c : DBGrid1->columns()) FieldsCombo->addItem(c.title);
        FieldsCombo->setCurrentIndex(0);
    }
    searchFields.clear();
    for (const grid::Column& c : DBGrid1->columns()) {
        const data::Field* f = ds ? ds->findField(c.fieldName) : nullptr;
        if (f && f->dataType() == data::DataType::String && wrapper) searchFields << searchName(c, *wrapper);
    }
    if (ds) ds->setFilter(ds->filter(), filterOptions_);

    if (!storageKey.isEmpty()) {
        const QString ini = utl::SettingsFile::userIniFileName();
        const os::IniFile file(ini);
        const QString section = kSection + storageKey;
        const int w = file.readInt(section, QStringLiteral("FormWidth"), 0);
        const int h = file.readInt(section, QStringLiteral("FormHeight"), 0);
        const int left = file.readInt(section, QStringLiteral("FormLeft"), 0);
        const int top = file.readInt(section, QStringLiteral("FormTop"), 0);
        resize(w != 0 ? w : width(), h != 0 ? h : height());
        if (left != 0 || top != 0) move(left != 0 ? left : x(), top != 0 ? top : y());
        utl::DbGridUtl::restoreGridLayout(*DBGrid1, storageKey, ini);
    }
    pnl_BtnSetGrid->setFixedSize(DBGrid1->verticalScrollBar()->sizeHint().width(),
                                 std::max(16, DBGrid1->horizontalHeader()->sizeHint().height()));
    gridHandler = std::make_unique<GridMessageHandler>(DBGrid1);
}

void TBookForm::formClose() {
    data::Dataset* ds = DataSource1.dataSet();
    if (ds) {
        if (ds->isEmpty()) {
            closeDatasetOnExit = true;
            picked = false;
        }
        for (int i = 0; i < ds->fieldCount(); ++i)
            pickedValues[ds->field(i)->fieldName()] = ds->field(i)->value();
        if (ds->active()) {
            if (ds->filtered()) ds->setFiltered(false);
            if (auto* query = dynamic_cast<QueryWrapper*>(wrapper)) query->clearFilter();
        }
        if (closeDatasetOnExit && wrapper) wrapper->close();
    }
    if (storageKey.isEmpty()) return;
    // A per-user file that cannot be written is reported, and the form still closes.
    ui::runGuarded([this] {
        const QString ini = utl::SettingsFile::userIniFileName();
        const os::IniFile file(ini);
        const QString section = kSection + storageKey;
        file.writeInt(section, QStringLiteral("FormWidth"), width());
        file.writeInt(section, QStringLiteral("FormHeight"), height());
        file.writeInt(section, QStringLiteral("FormLeft"), x());
        file.writeInt(section, QStringLiteral("FormTop"), y());
        utl::DbGridUtl::saveGridLayout(*DBGrid1, storageKey, ini);
    });
}

}  // namespace ufb
