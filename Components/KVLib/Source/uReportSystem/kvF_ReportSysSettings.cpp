/*
 * Runs the dialog that manages the document templates of each report event and the folder for
 * finished documents. Edits go straight into the event and template objects, mostly as an edit
 * state: -1 is settled, 0 and 3 are new, 1 is marked for removal, 2 is to be deleted with its
 * file. OK lets every event act on these states and saves; any other way out reloads the events.
 * The lists are views addressed by row, so the document list is refilled whenever a line appears
 * or goes. Copying is the exception, as it saves at once.
 */
#include "kvF_ReportSysSettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>

#include "kvF_ReportTemplate.h"
#include "kv_ReportSystem.h"
#include "kv_Translator.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/IniFile.h"
#include "platform/os/Shell.h"
#include "platform/ui/ButtonEdit.h"

namespace ReportSys {

namespace {

// Heights in pixels. The first is also the default and the lower limit of the stored height of the
// events group, so changing it affects what formShow() accepts and formClose() writes.
constexpr int kEventsMinHeight = 150;
constexpr int kReportsMinHeight = 210;
constexpr int kTextIndent = 15;

// The template lines: the text colour says what will happen to the template at OK. Red for a file that
// is not there, blue for a template new to the settings (added or found on disk), grey for one marked
// for removal; the selected line keeps the selection colours.
class TemplateLineDelegate : public QStyledItemDelegate {
public:
    // Parented to the list because a view does not take ownership of its delegate; the list must
    // therefore exist before the delegate is made.
    explicit TemplateLineDelegate(TFKVReportSysSettings* dialog)
        : QStyledItemDelegate(dialog->clbox_Reports), dialog_(dialog) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QString text = opt.text;
        // Painting takes two passes: the style draws background, selection and check box with the
        // text emptied, then the text is drawn below in its own colour. Left in place, the text
        // would appear twice.
        opt.text.clear();
        // A locked line is drawn with the check box's disabled look, though the line stays selectable.
        if (TFKVReportSysSettings::isLineLocked(dialog_->clbox_Reports->item(index.row()))) {
            // Clearing the enabled state greys the whole line, not just the box. The disabled
            // palette therefore first gets the colours the line would have had, of the active or
            // inactive window, and only the box looks locked.
            const QPalette::ColorGroup shown =
                option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
            for (const QPalette::ColorRole role :
                 {QPalette::Highlight, QPalette::HighlightedText, QPalette::Base, QPalette::Text})
                opt.palette.setColor(QPalette::Disabled, role, opt.palette.color(shown, role));
            opt.state &= ~QStyle::State_Enabled;
        }
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const bool selected = option.state.testFlag(QStyle::State_Selected);
        QColor colour = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        // Asked anew on every paint, so a changed edit state needs a repaint and no stored colour.
        if (!selected) colour = dialog_->lineColour(index.row(), colour);
        const QRect check = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        QRect area = option.rect;
        // A check box whose right edge is at 15 puts the text at 15 + 1 + 15 = 31. A line without
        // one starts at its own left edge plus the indent.
        area.setLeft((check.isValid() ? check.right() + 1 : option.rect.left()) + kTextIndent);
        painter->save();
        painter->setPen(colour);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The text is painted this much further right than the style reckons, so the line must ask
        // for the extra width.
        size.rwidth() += kTextIndent;
        return size;
    }

private:
    TFKVReportSysSettings* dialog_;
};

}  // namespace

// The order matters: texts and connections need the widgets, and connecting before the events are
// listed means that selecting the first one already fills the documents. With no events that
// signal does not come, and the direct call to fillTemplates() leaves the list empty.
TFKVReportSysSettings::TFKVReportSysSettings(QWidget* owner)
    : ui::Form(QStringLiteral("FKVReportSysSettings"), owner), system_(ReportSystem::instance()) {
    buildLayout();
    setTexts();
    wire();
    // Opening: every registered event, the first selected with its templates, and the output folder.
    for (int i = 0; i < system_.getEventsCount(); ++i) lbox_Events->addItem(system_.getEvent(i)->getName());
    if (lbox_Events->count() > 0) lbox_Events->setCurrentRow(0);
    fillTemplates();
    dire_outputPath->setText(system_.getOutPath());
}

void TFKVReportSysSettings::showDialog() {
    TFKVReportSysSettings dialog(QApplication::activeWindow());
    // The result is not looked at: OK has saved in bt_SaveClick(), and any other exit is undone in
    // formClose().
    dialog.showModal();
}

void TFKVReportSysSettings::buildLayout() {
    resize(392, 413);
    setMinimumWidth(400);
    const auto button = [this](const char* name) {
        auto* b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        return b;
    };

    gb_Events = new QGroupBox(this);
    gb_Events->setObjectName(QStringLiteral("gb_Events"));
    gb_Events->setMinimumHeight(kEventsMinHeight);
    lbox_Events = new QListWidget(gb_Events);
    lbox_Events->setObjectName(QStringLiteral("lbox_Events"));
    bt_Save = button("bt_Save");
    bt_Save->setText(QStringLiteral("OK"));
    bt_Cancel = button("bt_Cancel");
    auto* events = new QHBoxLayout(gb_Events);
    events->addWidget(lbox_Events, 1);
    auto* closing = new QVBoxLayout;
    closing->addWidget(bt_Save);
    closing->addWidget(bt_Cancel);
    closing->addStretch();
    events->addLayout(closing);

    gb_Reports = new QGroupBox(this);
    gb_Reports->setObjectName(QStringLiteral("gb_Reports"));
    gb_Reports->setMinimumHeight(kReportsMinHeight);
    clbox_Reports = new QListWidget(gb_Reports);
    clbox_Reports->setObjectName(QStringLiteral("clbox_Reports"));
    clbox_Reports->setItemDelegate(new TemplateLineDelegate(this));
    bt_TemplateAdd = button("bt_TemplateAdd");
    bt_TemplateChange = button("bt_TemplateChange");
    bt_TemplateEdit = button("bt_TemplateEdit");
    bt_TemplateDel = button("bt_TemplateDel");
    bt_Copy = button("bt_Copy");
    auto* reports = new QHBoxLayout(gb_Reports);
    reports->addWidget(clbox_Reports, 1);
    auto* actions = new QVBoxLayout;
    for (QPushButton* b : {bt_TemplateAdd, bt_TemplateChange, bt_TemplateEdit, bt_TemplateDel, bt_Copy})
        actions->addWidget(b);
    actions->addStretch();
    reports->addLayout(actions);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    // Dragging the splitter can then not push either group below its minimum height.
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(gb_Events);
    Splitter1->addWidget(gb_Reports);
    // Extra window height goes to the documents, while the events keep the height the user gave
    // them, which is the one formClose() stores.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    gbox_OutPath = new QGroupBox(this);
    gbox_OutPath->setObjectName(QStringLiteral("gbox_OutPath"));
    dire_outputPath = new ui::ButtonEdit(gbox_OutPath);
    dire_outputPath->setObjectName(QStringLiteral("dire_outputPath"));
    auto* outPath = new QVBoxLayout(gbox_OutPath);
    outPath->addWidget(dire_outputPath);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Splitter1, 1);
    layout->addWidget(gbox_OutPath);
}

// The keys and Russian texts are repeated in reportSettingsTexts(), so a new or changed text
// belongs in both places. Two keys do not follow their widget: "clbox_Reports" titles the group
// around the list, and "bt_cancel" is written in lower case.
void TFKVReportSysSettings::setTexts() {
    setWindowTitle(kvtr::tr("TFKVReportSysSettings.Caption", u"Настройка документов"));
    gb_Events->setTitle(kvtr::tr("TFKVReportSysSettings.gb_Events", u"События"));
    gb_Reports->setTitle(kvtr::tr("TFKVReportSysSettings.clbox_Reports", u"Документы"));
    gbox_OutPath->setTitle(
        kvtr::tr("TFKVReportSysSettings.gbox_OutPath", u"Путь к папке со сформированными документами"));
    bt_Cancel->setText(kvtr::tr("TFKVReportSysSettings.bt_cancel", u"Отмена"));
    bt_TemplateAdd->setText(kvtr::tr("TFKVReportSysSettings.bt_TemplateAdd", u"Добавить"));
    bt_TemplateChange->setText(kvtr::tr("TFKVReportSysSettings.bt_TemplateChange", u"Изменить"));
    bt_TemplateChange->setToolTip(
        kvtr::tr("TFKVReportSysSettings.bt_TemplateChange.Hint", u"Изменить название документа"));
    bt_TemplateEdit->setText(kvtr::tr("TFKVReportSysSettings.bt_TemplateEdit", u"Редактировать"));
    bt_TemplateEdit->setToolTip(
        kvtr::tr("TFKVReportSysSettings.bt_TemplateEdit.Hint", u"Редактировать шаблон документа"));
    bt_TemplateDel->setText(kvtr::tr("TFKVReportSysSettings.bt_TemplateDel", u"Удалить"));
    bt_Copy->setText(kvtr::tr("TFKVReportSysSettings.bt_Copy", u"Копировать"));
}

void TFKVReportSysSettings::wire() {
    // Qt does not support exceptions leaving a slot, so the handlers that work on templates, files
    // or settings run inside ui::runGuarded(). Cancel only sets the result and is connected
    // directly.
    const auto guarded = [this](QPushButton* b, void (TFKVReportSysSettings::*handler)()) {
        connect(b, &QPushButton::clicked, this,
                [this, handler] { ui::runGuarded([this, handler] { (this->*handler)(); }); });
    };
    guarded(bt_TemplateAdd, &TFKVReportSysSettings::bt_TemplateAddClick);
    guarded(bt_TemplateChange, &TFKVReportSysSettings::bt_TemplateChangeClick);
    guarded(bt_TemplateEdit, &TFKVReportSysSettings::bt_TemplateEditClick);
    guarded(bt_TemplateDel, &TFKVReportSysSettings::bt_TemplateDelClick);
    guarded(bt_Copy, &TFKVReportSysSettings::bt_CopyClick);
    guarded(bt_Save, &TFKVReportSysSettings::bt_SaveClick);
    connect(bt_Cancel, &QPushButton::clicked, this, [this] { setModalResult(ui::ModalResult::Cancel); });
    connect(dire_outputPath, &ui::ButtonEdit::buttonClicked, this,
            [this] { ui::runGuarded([this] { dire_outputPathButtonClick(); }); });
    connect(lbox_Events, &QListWidget::currentRowChanged, this,
            [this] { ui::runGuarded([this] { fillTemplates(); }); });
    // Qt sends this signal for any change to an item, its flags included, not only for a tick;
    // filling_ tells the dialog's own changes from the user's.
    connect(clbox_Reports, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        ui::runGuarded([this, item] { clbox_ReportsItemChanged(item); });
    });
    setCancelButton(bt_Cancel);
}

// Shared by formShow() and formClose(), so that the height is read from where it was written.
std::pair<QString, QString> TFKVReportSysSettings::heightKey() {
    return {QStringLiteral("FKVReportSysSettings"), QStringLiteral("gb_Events.Height")};
}

void TFKVReportSysSettings::formShow() {
    const QString file = ui::Form::defaultPlacementFile();
    if (file.isEmpty()) return;
    const auto [section, key] = heightKey();
    const int height = std::max(kEventsMinHeight, os::IniFile(file).readInt(section, key, kEventsMinHeight));
    // The window grows when the stored height leaves the documents less than their minimum.
    layout()->activate();
    // Worked out without the splitter handle. With 300 pixels of room and a stored height of 200,
    // 200 + 210 = 410 are needed, so the window grows by 110.
    const int room = Splitter1->height() - Splitter1->handleWidth();
    if (height + kReportsMinHeight > room) {
        resize(width(), this->height() + height + kReportsMinHeight - room);
        layout()->activate();
    }
    Splitter1->setSizes(
        {height, std::max(kReportsMinHeight, Splitter1->height() - Splitter1->handleWidth() - height)});
}

void TFKVReportSysSettings::formClose() {
    // Any way out but OK is a Cancel: the events reload from the settings document in memory, which
    // drops every pending mark and change; copies already written stay.
    if (modalResult() != ui::ModalResult::Ok)
        for (int i = 0; i < system_.getEventsCount(); ++i) system_.getEvent(i)->load();
    // The height is kept after a Cancel too: it belongs to the window, not to the settings being
    // edited.
    const QString file = ui::Form::defaultPlacementFile();
    if (!file.isEmpty()) {
        const auto [section, key] = heightKey();
        os::IniFile(file).writeInt(section, key, std::max(kEventsMinHeight, gb_Events->height()));
    }
}

// The row serves as the event's index, so the list must keep the order in which the constructor
// filled it. With nothing selected the row is -1 and the answer is null.
ReportEvnt* TFKVReportSysSettings::selectedEvent() const {
    const int row = lbox_Events->currentRow();
    return row >= 0 && row < system_.getEventsCount() ? system_.getEvent(row) : nullptr;
}

ReportTemplate* TFKVReportSysSettings::templateOfLine(int row) const {
    ReportEvnt* event = selectedEvent();
    if (!event || row < 0 || row >= clbox_Reports->count()) return nullptr;
    // Rows count only the templates shown, and fillTemplates() leaves out those in state 2. With
    // A, B in state 2 and C, row 1 is C although getTemplate(1) is B, so the plain index must not
    // be used here.
    return event->getTemplateByIndxNotDestroy(row);
}

ReportTemplate* TFKVReportSysSettings::selectedTemplate() const {
    return templateOfLine(clbox_Reports->currentRow());
}

// Handlers test this first and then use selectedTemplate() without a null check of their own.
bool TFKVReportSysSettings::hasSelection() const {
    return selectedEvent() && clbox_Reports->currentRow() >= 0 &&
           clbox_Reports->currentRow() < clbox_Reports->count();
}

QColor TFKVReportSysSettings::lineColour(int row, const QColor& normal) const {
    QColor colour = normal;
    const ReportTemplate* t = templateOfLine(row);
    if (!t) return colour;
    // The later tests win: a new template whose file is missing is blue, not red, and a locked
    // line is grey whatever else holds. The disk is asked on each call, so a file that appears or
    // vanishes shows at the next repaint.
    if (!QFileInfo(t->getFullFileName()).isFile()) colour = Qt::red;
    switch (t->getEditState()) {
        case 0:
        case 3:
            colour = Qt::blue;
            break;
        case 1:
            colour = Qt::gray;
            break;
        default:
            break;
    }
    if (isLineLocked(clbox_Reports->item(row))) colour = Qt::gray;
    return colour;
}

bool TFKVReportSysSettings::isLineLocked(const QListWidgetItem* item) {
    // The lock is nothing but the missing flag on the item. New items are checkable by default, so
    // refilling the list unlocks every line whose template is no longer marked.
    return item && !item->flags().testFlag(Qt::ItemIsUserCheckable);
}

void TFKVReportSysSettings::fillTemplates() {
    // Setting ticks on items already in the list emits itemChanged, which must not be taken for
    // the user's clicks while the rows are still being built.
    filling_ = true;
    clbox_Reports->clear();
    if (ReportEvnt* event = selectedEvent()) {
        for (int i = 0; i < event->getTemplatesCount(); ++i) {
            ReportTemplate* t = event->getTemplate(i);
            // Deleted for good as far as the user can see, though the event keeps the template
            // until OK acts on it or a Cancel reloads.
            if (t->getEditState() == 2) continue;
            auto* item = new QListWidgetItem(t->getDisplayName(), clbox_Reports);
            item->setCheckState(t->isActive() ? Qt::Checked : Qt::Unchecked);
            // A template marked for removal: selectable, its tick locked.
            if (t->getEditState() == 1) item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
    }
    // Each refill moves the selection to the first line, so a template pointer needed afterwards
    // has to be fetched before.
    if (clbox_Reports->count() > 0) clbox_Reports->setCurrentRow(0);
    filling_ = false;
}

void TFKVReportSysSettings::clbox_ReportsItemChanged(QListWidgetItem* item) {
    if (filling_) return;
    // Takes effect on the template at once; a Cancel undoes it through the reload in formClose().
    if (ReportTemplate* t = templateOfLine(clbox_Reports->row(item)))
        t->setActive(item->checkState() == Qt::Checked);
}

void TFKVReportSysSettings::bt_TemplateAddClick() {
    ReportEvnt* event = selectedEvent();
    if (!event) {
        ui::showWarning(kvtr::tr("TFKVReportSysSettings.bt_TemplateAddClick.Message",
                                 u"Выберите событие, для которого создаётся новый документ."));
        return;
    }
    // What happens depends on the selected line. One marked for removal is restored instead of a
    // template being added; a new one in state 0 leaves only the refill; with any other line, or
    // none, the dialog asks for a new template.
    ReportTemplate* selected = hasSelection() ? selectedTemplate() : nullptr;
    if (selected && selected->getEditState() == 1) {
        selected->setEditState(-1);
    } else if (!selected || selected->getEditState() != 0) {
        auto made = std::make_unique<ReportTemplate>(event);
        // The event receives the template only after the dialog was accepted with a file name;
        // otherwise the unique_ptr drops it and the event stays as it was.
        if (TFKVReportTemplate::showTemplateDialog(made.get(), true) && !made->getFileName().isEmpty()) {
            made->setEditState(0);
            event->addTemplate(std::move(made));
        }
    }
    fillTemplates();
}

void TFKVReportSysSettings::bt_TemplateChangeClick() {
    if (!hasSelection()) {
        ui::showWarning(kvtr::tr("TFKVReportSysSettings.bt_TemplateChangeClick.Message",
                                 u"Выберите событие и документ."));
        return;
    }
    // The dialog works on the template itself, so only the shown name has to be brought up to
    // date, and only when it was accepted.
    if (TFKVReportTemplate::showTemplateDialog(selectedTemplate(), false)) fillTemplates();
}

void TFKVReportSysSettings::bt_TemplateEditClick() {
    if (!hasSelection()) return;
    // Whatever the desktop answers: a template still outside its folder has nothing to open here.
    os::openDocument(selectedTemplate()->getFullFileName());
}

void TFKVReportSysSettings::bt_TemplateDelClick() {
    if (!hasSelection()) return;
    ReportTemplate* t = selectedTemplate();
    QListWidgetItem* line = clbox_Reports->currentItem();
    // Removal takes two clicks. The first turns -1 or 3 into 1 and leaves the line in place, grey
    // and locked; the second turns 1 into 2 and the line goes. A template in state 0 goes at the
    // first click. Nothing is removed on disk here.
    const int state = t->getEditState();
    if ((state == -1 || state == 3) && !isLineLocked(line)) {
        // Marked only: OK removes the registration and asks about the file.
        t->setEditState(1);
        // Changing the flags emits itemChanged, which would otherwise reach setActive() as if the
        // user had ticked the line.
        filling_ = true;
        line->setFlags(line->flags() & ~Qt::ItemIsUserCheckable);
        filling_ = false;
        // The new colour follows from the edit state, which the list knows nothing of, so it is
        // told to repaint.
        clbox_Reports->viewport()->update();
    } else if (state == 1 || state == 0) {
        // Deleted again (or never stored): OK removes it with its file, without a question.
        t->setEditState(2);
        fillTemplates();
    }
}

void TFKVReportSysSettings::bt_CopyClick() {
    ReportEvnt* event = selectedEvent();
    // hasSelection() requires an event, so a source that is not null means event is not null
    // either, and it is used below without a test.
    ReportTemplate* source = hasSelection() ? selectedTemplate() : nullptr;
    // Only a settled template can be copied; a new one or one marked for removal gets the same
    // message as no selection.
    if (!source || source->getEditState() != -1) {
        ui::showWarning(kvtr::tr("TFKVReportSysSettings.bt_TemplateAddClick.Message",
                                 u"Выберите событие, для которого создаётся новый документ."));
        return;
    }
    const QString sourcePath = source->getFullFileName();
    // The dialog only asks for the copy's name: a scratch template with no name and no country.
    ReportTemplate scratch(event);
    scratch.setFileName(sourcePath);
    // Backing out leaves no trace, because scratch was never added to the event.
    if (!TFKVReportTemplate::showTemplateDialog(&scratch, false)) return;
    ReportTemplate* copy = event->addTemplate(scratch.getName(), sourcePath, true, -1);
    // Copied into the folder and written into the document at once; a failed copy is shown and the
    // template stays pending, to be tried again at OK.
    copy->setEditState(0);
    copy->save();
    fillTemplates();
}

void TFKVReportSysSettings::bt_SaveClick() {
    // The pending states are carried out first and the settings saved after, so that what is saved
    // matches the templates. The Ok result comes last: an exception from an earlier step skips it,
    // and formClose() does not take the exit for an OK.
    for (int i = 0; i < system_.getEventsCount(); ++i) system_.getEvent(i)->moveTemplates(1);
    system_.setOutPath(dire_outputPath->text());
    system_.save();
    setModalResult(ui::ModalResult::Ok);
}

void TFKVReportSysSettings::dire_outputPathButtonClick() {
    // The choice only fills the edit, and bt_SaveClick() passes it on. A cancelled choice gives no
    // value and leaves the path as it was.
    const std::optional<QString> chosen =
        ui::chooseFolder(gbox_OutPath->title(), dire_outputPath->text(), true);
    if (chosen) dire_outputPath->setText(*chosen);
}

std::vector<std::pair<QString, QString>> reportSettingsTexts(int language) {
    // Each entry holds the key, the Russian text and the Ukrainian one. The table also serves the
    // template dialog, whose keys start with TFKVReportTemplate, and the message under
    // bt_TemplateAddClick is shown by bt_CopyClick() as well.
    static const kvtr::Text texts[] = {
        {"TFKVReportSysSettings.Caption", u"Настройка документов", u"Налаштування документів"},
        {"TFKVReportSysSettings.gb_Events", u"События", u"Події"},
        {"TFKVReportSysSettings.clbox_Reports", u"Документы", u"Документи"},
        {"TFKVReportSysSettings.gbox_OutPath", u"Путь к папке со сформированными документами",
         u"Шлях до теки зі сформованими документами"},
        {"TFKVReportSysSettings.bt_cancel", u"Отмена", u"Скасувати"},
        {"TFKVReportSysSettings.bt_TemplateAdd", u"Добавить", u"Додати"},
        {"TFKVReportSysSettings.bt_TemplateChange", u"Изменить", u"Змінити"},
        {"TFKVReportSysSettings.bt_TemplateChange.Hint", u"Изменить название документа",
         u"Змінити назву документа"},
        {"TFKVReportSysSettings.bt_TemplateEdit", u"Редактировать", u"Редагувати"},
        {"TFKVReportSysSettings.bt_TemplateEdit.Hint", u"Редактировать шаблон документа",
         u"Редагувати шаблон документа"},
        {"TFKVReportSysSettings.bt_TemplateDel", u"Удалить", u"Видалити"},
        {"TFKVReportSysSettings.bt_Copy", u"Копировать", u"Копіювати"},
        {"TFKVReportSysSettings.bt_TemplateAddClick.Message",
         u"Выберите событие, для которого создаётся новый документ.",
         u"Виберіть подію, для якої створюється новий документ."},
        {"TFKVReportSysSettings.bt_TemplateChangeClick.Message", u"Выберите событие и документ.",
         u"Виберіть подію та документ."},
        {"TFKVReportTemplate.Caption", u"Параметры документа", u"Параметри документа"},
        {"TFKVReportTemplate.l_EventName", u"Событие", u"Подія"},
        {"TFKVReportTemplate.l_Lang", u"Страна", u"Країна"},
        {"TFKVReportTemplate.le_TemplateName.EditCaption", u"Название", u"Назва"},
        {"TFKVReportTemplate.le_TemplateFileName.EditCaption", u"Файл шаблона", u"Файл шаблону"},
        {"TFKVReportTemplate.bt_Cancel", u"Отмена", u"Скасувати"},
        {"TFKVReportTemplate.cb_Langs.ru", u"Россия", u"Росія"},
        {"TFKVReportTemplate.cb_Langs.ua", u"Украина", u"Україна"},
        {"TFKVReportTemplate.od_TemplateFile.Title", u"Выбрать шаблон", u"Вибрати шаблон"},
        {"TFKVReportTemplate.od_TemplateFile.Filter", u"Файл формата *.rtf (*.rtf)",
         u"Файл формату *.rtf (*.rtf)"},
    };
    return kvtr::textsIn(texts, language);
}

}  // namespace ReportSys
