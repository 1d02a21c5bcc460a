// The directory of additional services and the tax letters of its services (unit u_AddServices).

#include <algorithm>

#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/data/MemTable.h"
#include "platform/fb/Query.h"
#include "u_AddServices.h"
#include "u_NumberColumns.h"

namespace TolvLogic {

using core::Variant;
using kvtr::tr;

namespace {

const QString kFormula = QStringLiteral("FORMULA");
const QString kArticle = QStringLiteral("ARTICLE_NUM");
const QString kCode = QStringLiteral("CODE");
const QString kIsActive = QStringLiteral("IS_ACTIVE");
const QString kFiscal = QStringLiteral("FISCAL_MARIYA");

// Articles of new services start here; the numbers below are left to services entered otherwise.
constexpr int kFirstArticle = 91;
// The system colour of an inactive window border, which marks the services the report counts.
constexpr quint32 kInactiveBorder = 0xD4D0C8;

QString eventCondition(quint8 event) {
    return event == astALL ? QString() : QStringLiteral(" ID_EVENT=") + QString::number(event);
}

}  // namespace

// ---- DirAddServices -------------------------------------------------------------------------------

DirAddServices::DirAddServices(quint8 event, fb::Transaction* transaction)
    : UpdQueryWrapper(transaction), tester_(std::make_unique<AddServices>()), event_(event) {
    fb::Query* q = getQuery();
    q->setCachedUpdates(true);
    setSql(QStringLiteral(" select * from DIR_ADD_SERVICES "));
    setWhere(eventCondition(event));
    setOrderBy(QStringLiteral("ID_EVENT"));

    addIntegerField(QStringLiteral("ID"));
    addIntegerField(kIsActive);
    addStringField(kCode, 255);
    addStringField(QStringLiteral("NAME"), 255);
    addIntegerField(QStringLiteral("ID_EVENT"))->setRequired(true);
    addStringField(kFormula, 255);
    addIntegerField(kArticle);
    NumberColumns::sayFor(*getDataSet(), QStringLiteral("DIR_ADD_SERVICES"));

    grid::Column& active = addColumnEh(
        kIsActive, 50, tr("u_AddServices.DirAddServices.IS_ACTIVE", u"Авто добавл."), noSortMarker);
    active.checkBox = true;
    addColumnEh(QStringLiteral("NAME"), 130,
                tr("TFKVReportTemplate.le_TemplateName.EditCaption", u"Название"), noSortMarker);
    grid::Column& events = addColumnEh(QStringLiteral("ID_EVENT"), 130,
                                       tr("TFKVReportTemplate.l_EventName", u"Событие"), noSortMarker);
    for (quint8 e = astCONTRACT; e <= astCLOSE; ++e) {
        if (event != astALL && e != event) continue;
        events.pickList << AddServices::scGetServiceName(e);
        events.keyList << QString::number(e);
    }
    addColumnEh(kFormula, 130, QStringLiteral("Формула"), noSortMarker);
    grid::Column& code =
        addColumnEh(kCode, 150, tr("u_AddServices.AddServices.CODE", u"Учет в фин.отчетах"), noSortMarker);
    code.pickList = {tr("u_AddServices.AddServices.CODE.none", u"не учитывать"),
                     tr("u_AddServices.AddServices.CODE.asValuation", u"как оценку"),
                     tr("u_AddServices.AddServices.CODE.asInsure", u"как страховку")};
    code.keyList = {QString(), QStringLiteral("VALUATION"), QStringLiteral("INSURE")};

    setGenerator(QStringLiteral("GEN_DIR_ADD_SERVICES_ID"), QStringLiteral("ID"));
    // The insert sends the key the row drew, so that the row is found again by it (the refresh, a
    // later change or delete in the same list).
    setUpdateSql(
        QStringLiteral(" delete from DIR_ADD_SERVICES where ID = :OLD_ID"),
        QStringLiteral(" insert into DIR_ADD_SERVICES (ID, NAME, ID_EVENT, FORMULA, IS_ACTIVE, ARTICLE_NUM, "
                       "CODE) values (:ID, :NAME, :ID_EVENT, :FORMULA, :IS_ACTIVE, :ARTICLE_NUM, :CODE) "),
        // A number, once a row has one, stays; a row an earlier build left without one takes the number
        // its change was given.
        QStringLiteral(" update DIR_ADD_SERVICES set NAME = :NAME, ID_EVENT = :ID_EVENT, FORMULA = "
                       ":FORMULA, IS_ACTIVE = :IS_ACTIVE, CODE = :CODE, ARTICLE_NUM = coalesce(ARTICLE_NUM, "
                       ":ARTICLE_NUM) where ID = :OLD_ID "),
        QStringLiteral(" select * from DIR_ADD_SERVICES where ID = :ID"));

    {
        // A row without a number (an earlier build's, another client's) uses none.
        ufb::AutoQuery used(
            QStringLiteral(" select ARTICLE_NUM from DIR_ADD_SERVICES where ARTICLE_NUM is not "
                           "null order by ARTICLE_NUM"),
            getTransaction());
        used->open();
        for (; !used->eof(); used->next()) usedArticles_.push_back(used->fieldByName(kArticle).asInteger());
    }

    // A new service is automatic unless the user clears the box: the row shows so from its start.
    q->onNewRecord = [](data::Dataset& ds) { ds.fieldByName(kIsActive).setValue(1); };
    q->beforeDelete = [this](data::Dataset&) { BeforeDelete(); };
    q->beforePost = [this](data::Dataset&) { BeforePost(); };
    q->afterPost = [this](data::Dataset&) { AfterPost(); };
}

DirAddServices::~DirAddServices() {
    if (data::Dataset* ds = getDataSet()) ds->close();
}

void DirAddServices::assignGridEvents() {
    if (!gridEh_) return;
    gridEh_->onTitleClick = nullptr;
    gridEh_->onSortMarkingChanged = nullptr;
    gridEh_->onMouseMove = [this](int column) { mouseMove(column); };
    gridEh_->onCellStyle = [this](int row, const grid::Column& column, grid::CellStyle& style) {
        getCellParams(row, column, style);
    };
}

void DirAddServices::mouseMove(int column) {
    const bool overFormula = column >= 0 && column < static_cast<int>(gridEh_->columns().size()) &&
                             gridEh_->columns()[column].fieldName == kFormula;
    gridEh_->setHint(overFormula ? AddServices::scGetParametersHelp() : QString());
}

void DirAddServices::getCellParams(int row, const grid::Column&, grid::CellStyle& style) {
    data::Dataset* ds = getDataSet();
    const Variant code = ds->valueAt(row, ds->fieldByName(kCode).index());
    if (!code.isEmpty() && !code.toText().isEmpty()) style.background = kInactiveBorder;
}

void DirAddServices::BeforeDelete() {
    data::Dataset* ds = getDataSet();
    if (ds->eof() && ds->isEmpty()) return;
    // A type that charges name stays while they do, as the database keeps it: said first, whatever its code.
    if (charged(ds->fieldByName(QStringLiteral("ID")).value())) {
        throw core::Exception(AddServicesInfo::texts("u_AddServices.DirAddServices.BeforeDelete.charged"));
    }
    if (ds->fieldByName(kCode).asString().isEmpty()) {
        const Variant article = ds->fieldByName(kArticle).value();
        if (!article.isEmpty()) {
            const auto it = std::find(usedArticles_.begin(), usedArticles_.end(), article.toInt());
            if (it != usedArticles_.end()) usedArticles_.erase(it);
        }
        return;
    }
    throw core::Exception(tr("u_AddServices.DirAddServices.BeforeDelete.Exception",
                             u"Удаление этой записи невозможно, \nт.к. её наличие является обязательным."));
}

bool DirAddServices::charged(const Variant& serviceId) {
    if (serviceId.isEmpty()) return false;
    fb::Query q(getTransaction());
    q.setSql(QStringLiteral("select first 1 ID from ADD_SERVICES where ID_SERVICE = :ID"));
    q.setParam(QStringLiteral("ID"), serviceId);
    q.open();
    return !q.eof();
}

void DirAddServices::BeforePost() {
    // What the row is given goes into its own post: a service is automatic unless the user cleared the
    // box, and a row without an article number (a new one, or one an earlier build left so) takes the
    // smallest free one from 91.
    data::Dataset* ds = getDataSet();
    if (ds->fieldByName(kIsActive).isNull()) ds->fieldByName(kIsActive).setValue(1);
    if (!ds->fieldByName(kArticle).isNull()) return;
    // A row of the list keeps its number whatever the used numbers say: a deletion the server refused put
    // its row back after its number was given up.
    const int articleField = ds->fieldByName(kArticle).index();
    std::vector<int> shown;
    for (int row = 0; row < ds->recordCount(); ++row) {
        const Variant article = ds->valueAt(row, articleField);
        if (!article.isEmpty()) shown.push_back(article.toInt());
    }
    const auto taken = [&](int number) {
        return std::binary_search(usedArticles_.begin(), usedArticles_.end(), number) ||
               std::find(shown.begin(), shown.end(), number) != shown.end();
    };
    // The smallest number from 91 up that no service has (numbers below 91 are skipped over).
    int candidate = kFirstArticle;
    while (taken(candidate)) ++candidate;
    ds->fieldByName(kArticle).setValue(candidate);
}

void DirAddServices::AfterPost() {
    data::Dataset* ds = getDataSet();
    // The number the post stored is used from now on; one a failed post had given was not.
    const Variant article = ds->fieldByName(kArticle).value();
    if (!article.isEmpty() &&
        !std::binary_search(usedArticles_.begin(), usedArticles_.end(), article.toInt()))
        usedArticles_.insert(std::upper_bound(usedArticles_.begin(), usedArticles_.end(), article.toInt()),
                             article.toInt());
    const QString formula = ds->fieldByName(kFormula).asString();
    if (!formula.isEmpty()) tester_->testFormula(formula);
}

QString DirAddServices::scGetFormula(int serviceId, quint8 event) {
    std::unique_ptr<fb::Query> q = udb::createLookupQuery(TolvMain::getZarvelDb());
    q->setSql(QStringLiteral(" select FORMULA from DIR_ADD_SERVICES where ID = :ID and ID_EVENT = :EVENT"));
    q->setParam(QStringLiteral("ID"), serviceId);
    q->setParam(QStringLiteral("EVENT"), static_cast<int>(event));
    q->open();
    return q->eof() ? QString() : q->fieldByName(kFormula).asString();
}

std::map<int, QString> DirAddServices::scGetFormulas(quint8 event) {
    std::unique_ptr<fb::Query> q = udb::createLookupQuery(TolvMain::getZarvelDb());
    q->setSql(QStringLiteral(" select ID, FORMULA from DIR_ADD_SERVICES where ID_EVENT = :EVENT"));
    q->setParam(QStringLiteral("EVENT"), static_cast<int>(event));
    q->open();
    std::map<int, QString> formulas;
    data::Field& id = q->fieldByName(QStringLiteral("ID"));
    data::Field& formula = q->fieldByName(kFormula);
    for (; !q->eof(); q->next()) formulas.emplace(id.asInteger(), formula.asString());
    return formulas;
}

int DirAddServices::scGetArticleNum(int serviceId) {
    ufb::AutoQuery q(QStringLiteral("select NAME, ARTICLE_NUM from DIR_ADD_SERVICES where ID=") +
                         QString::number(serviceId),
                     nullptr);
    q->open();
    if (q->eof()) {
        throw core::Exception(
            AddServicesInfo::texts("u_AddServices.DirAddServices.scGetArticleNum.NoService").arg(serviceId));
    }
    const Variant article = q->fieldByName(kArticle).value();
    if (article.isEmpty()) {
        throw core::Exception(AddServicesInfo::texts("u_AddServices.DirAddServices.scGetArticleNum.NoArticle")
                                  .arg(q->fieldByName(QStringLiteral("NAME")).asString()));
    }
    return article.toInt();
}

// ---- DirAddServicesTax ----------------------------------------------------------------------------

DirAddServicesTax::DirAddServicesTax(const QStringList* names, grid::GridView* grid)
    : RxMemWrapper(QStringLiteral("ID")), names_(names) {
    addIntegerField(QStringLiteral("ID"));
    addStringField(QStringLiteral("NAME"), 255);
    addStringField(kCode, 255);
    grid::Column& name = addColumnEh(QStringLiteral("NAME"), 150,
                                     tr("u_AddServices.DirAddServices.initFields.NAME", u"Название"));
    name.readOnly = true;
    QStringList keys;
    for (qsizetype i = 0; i < names->size(); ++i) keys << QString::number(i);
    for (int i = 1; i <= 2; ++i) {
        const QString tax = QStringLiteral("TAX") + QString::number(i);
        addIntegerField(tax);
        grid::Column& c = addColumnEh(
            tax, 35, tr("u_AddServices.DirAddServicesTax.initFields.TAX", u"Налог ") + QString::number(i));
        c.pickList = *names;
        c.keyList = keys;
    }
    open();

    {
        std::unique_ptr<fb::Query> rows = udb::createQuery(TolvMain::getZarvelDb());
        rows->setSql(QStringLiteral(" select D.ID, D.NAME, D.CODE from DIR_ADD_SERVICES D "));
        rows->open();
        loadFromDataSet(*rows, true, QStringLiteral("Loading.."));
    }
    data::Dataset* ds = getDataSet();
    for (ds->first(); !ds->eof(); ds->next()) {
        const QString key = scGetTaxKey(ds->fieldByName(QStringLiteral("ID")).asInteger());
        ds->edit();
        for (int i = 1; i <= 2; ++i) {
            int letter = utl::SettingsFile::readInt(kFiscal, key + QString::number(i), 0);
            // A number beyond the names shows the first name, and is stored as such when saved.
            if (letter < 0 || letter >= names->size()) letter = 0;
            ds->fieldByName(QStringLiteral("TAX") + QString::number(i)).setValue(letter);
        }
        ds->post();
    }
    ds->first();
    bindGridEh(grid);
}

void DirAddServicesTax::assignGridEvents() {
    RxMemWrapper::assignGridEvents();
    if (gridEh_) gridEh_->setEditActions(grid::GridView::Update);
}

void DirAddServicesTax::writeTaxes() {
    data::Dataset* ds = getDataSet();
    ds->checkBrowseMode();
    for (ds->first(); !ds->eof(); ds->next()) {
        const QString key = scGetTaxKey(ds->fieldByName(QStringLiteral("ID")).asInteger());
        for (int i = 1; i <= 2; ++i) {
            utl::SettingsFile::writeInt(
                kFiscal, key + QString::number(i),
                ds->fieldByName(QStringLiteral("TAX") + QString::number(i)).asInteger());
        }
    }
    close();
}

QString DirAddServicesTax::scGetTaxKey(int serviceId) {
    return QStringLiteral("ADD_SRVS_") + QString::number(serviceId) + QStringLiteral("_TAX");
}

}  // namespace TolvLogic
