/*
 * Backs the client, agent and place directories with table wrappers that each run on a transaction
 * of their own, plus small readers that load one client, agent or place by key. The agent list
 * also keeps the database server in step with its rows: the before-post handler checks the row and
 * writes the server user, then the after-post handler sets the roles and commits. Deleting runs
 * the same way, with the server work before the row goes and the commit after. The handlers hand
 * results on through serverUserWritten, groupChanged_ and adminRevokes_, so they depend on running
 * in that order. Grants that the connected user may not revoke are queued and taken back over a
 * separate SYSDBA connection once the main commit is done.
 */
#include "TClients.h"

#include "kv_FbQueryGod.h"
#include "kv_FbUtil.h"
#include "kv_MainDb.h"
#include "kv_Translator.h"
#include "kv_settingsFile.h"
#include "platform/core/Exception.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/fb/Database.h"
#include "platform/fb/Query.h"
#include "platform/fb/Service.h"
#include "platform/fb/Statement.h"
#include "platform/fb/Table.h"
#include "platform/fb/Transaction.h"

#include <QRegularExpression>
#include <QThread>
#include <algorithm>

namespace TolvLogic {

using core::Variant;

namespace {

using kvtr::tr;

// A null database stands for the main one, so the lists can be built without naming a database.
fb::Database* orMainDb(fb::Database* database) {
    return database ? database : TolvMain::getZarvelDb();
}

// The directory form commits and rolls back the list's transaction; the database's default one may
// hold other work, so each list gets one of its own.
std::unique_ptr<fb::Transaction> ownTransactionFor(ufb::TableWrapper& list) {
    // The table is given a plain pointer, so the caller has to keep the returned owner for as long
    // as the table uses it.
    auto transaction = udb::createTransaction(list.getDatabase());
    list.getTable()->setTransaction(transaction.get());
    return transaction;
}

// Closes the table and lets go of the list's own transaction before that transaction is freed.
void releaseOwnTransaction(ufb::TableWrapper& list) {
    // Meant for destructors: their bodies run before the members are destroyed, so the owned
    // transaction still exists while the table closes on it.
    fb::Table* table = list.getTable();
    table->close();
    table->setTransaction(nullptr);
}

// The columns of a named index, ";"-separated, in their order in the index.
QString indexFields(fb::Transaction* transaction, const QString& indexName) {
    // System names come back padded with blanks, hence the trimming. An index on columns A and B
    // yields "A;B", and an index name with no segments yields an empty string.
    ufb::AutoQuery q(QStringLiteral("select RDB$FIELD_NAME from RDB$INDEX_SEGMENTS where RDB$INDEX_NAME = "
                                    ":INDEX_NAME order by RDB$FIELD_POSITION"),
                     transaction);
    q->setParam(QStringLiteral("INDEX_NAME"), indexName);
    q->open();
    QStringList fields;
    for (; !q->eof(); q->next())
        fields << q->fieldByName(QStringLiteral("RDB$FIELD_NAME")).asString().trimmed();
    return fields.join(u';');
}

// Orders the table by the index's columns, reopening it on the same row when it was open.
void sortByIndex(ufb::TableWrapper& list, const QString& indexName) {
    fb::Table* table = list.getTable();
    const QString fields = indexFields(list.getTransaction(), indexName);
    const bool wasOpen = table->active();
    Variant key;
    // The key has to be read before the order changes, while the table still stands on the row.
    // Past the last row there is nothing to return to, and the key stays empty.
    if (wasOpen && !table->eof()) key = table->fieldByName(list.keyField()).value();
    table->setIndexFieldNames(fields);
    if (wasOpen) list.reopen(list.keyField(), key);
}

// Turns a null key into an explicit 0 for a new row; a key that already has another value is left
// alone.
void setKeyZeroWhenEmpty(data::Dataset& ds, const QString& keyField) {
    data::Field& key = ds.fieldByName(keyField);
    if (key.isNull() || key.asInteger() == 0) key.setValue(0);
}

// Hands the same field back so that the call can be wrapped around the one that adds it.
data::Field* required(data::Field* field) {
    field->setRequired(true);
    return field;
}

}  // namespace

// ---- TClientInfo ----------------------------------------------------------------------------------

const char* const clientsFields[10] = {"CLIENT_NAME",         "CLIENT_ADDRESS",      "CLIENT_PHONE",
                                       "CLIENT_INFO",         "CLIENT_ID",           "CLIENT_INN",
                                       "CLIENT_PASSPORT_SN",  "CLIENT_PASSPORT_NUM", "CLIENT_PASSPORT_INFO",
                                       "CLIENT_PASSPORT_DATE"};

TClientInfo::TClientInfo() : TDBRecord(QStringLiteral("CLIENTS"), QStringLiteral("CLIENT_ID"), 0, nullptr) {}

// The index is a position in clientsFields and must lie within 0 to 9. The Column constants passed
// here have to follow the order of that array, so a change to one needs the same change to the
// other.
Variant TClientInfo::GetField(int index) const {
    return GetField(QString::fromLatin1(clientsFields[index]), true);
}

void TClientInfo::SetField(int index, const Variant& value) {
    SetField(QString::fromLatin1(clientsFields[index]), value, false);
}

// The client is the one whose CLIENT_ID this record currently holds, so the key must be set before
// the call. No matching contract gives an empty vector.
std::vector<int> TClientInfo::getContractsByState(int state) const {
    ufb::AutoQuery q(QStringLiteral(" Select CONTRACT_ID from PENALTY_CONTRACTS  where CLIENT_ID = ") +
                         udb::var2DbVar(GetField(fCLIENT_ID)) + QStringLiteral("   and CONTRACT_STATE = ") +
                         QString::number(state),
                     nullptr);
    q->open();
    std::vector<int> ids;
    for (; !q->eof(); q->next()) ids.push_back(q->fieldByName(QStringLiteral("CONTRACT_ID")).asInteger());
    return ids;
}

// ---- TClients -------------------------------------------------------------------------------------

TClients::TClients(fb::Database* database)
    : TableWrapper(QStringLiteral("CLIENTS"), QStringLiteral("CLIENT_ID"), orMainDb(database)) {
    // Done before any other setup, so that nothing is read on the database's default transaction.
    // ownTransaction_ is the owner, while transaction_ is the pointer used for the work.
    ownTransaction_ = ownTransactionFor(*this);
    transaction_ = ownTransaction_.get();
    fb::Table* table = getTable();
    table->setIndexFieldNames(QStringLiteral("CLIENT_NAME"));
    table->beforePost = [this](data::Dataset&) { beforePost(); };
    table->onNewRecord = [](data::Dataset& ds) { setKeyZeroWhenEmpty(ds, QStringLiteral("CLIENT_ID")); };

    // Values for CLIENT_PASSPORT_INFO are offered from PASPORT_DATA.DATA; beforePost adds to that
    // table and refills this list.
    pickupList_.add(ufb::PickupData(QStringLiteral("PASPORT_DATA"), QStringLiteral("DATA"),
                                    QStringLiteral("CLIENT_PASSPORT_INFO")));

    addColumnEh(QStringLiteral("CLIENT_NAME"), 120, tr("common.FSN2", u"Ф.И.О."));
    addColumnEh(QStringLiteral("CLIENT_ADDRESS"), 240, tr("TClients.TClients.CLIENT_ADDRESS", u"Адрес"));
    addColumnEh(QStringLiteral("CLIENT_INN"), 120, tr("TClients.TClients.CLIENT_INN", u"ИНН"));
    addColumnEh(QStringLiteral("CLIENT_PASSPORT_SN"), 50,
                tr("TClients.TClients.CLIENT_PASSPORT_SN", u"Паспорт|Серия"));
    addColumnEh(QStringLiteral("CLIENT_PASSPORT_NUM"), 50,
                tr("TClients.TClients.CLIENT_PASSPORT_NUM", u"Паспорт|Номер"));
    addColumnEh(QStringLiteral("CLIENT_PASSPORT_INFO"), 120,
                tr("TClients.TClients.CLIENT_PASSPORT_INFO", u"Паспорт|Кем выдан"));
    addColumnEh(QStringLiteral("CLIENT_PASSPORT_DATE"), 50,
                tr("TClients.TClients.CLIENT_PASSPORT_DATE", u"Паспорт|Дата выдачи"));
    addColumnEh(QStringLiteral("CLIENT_PHONE"), 120, tr("TClients.TClients.CLIENT_PHONE", u"Телефон"));
    addColumnEh(QStringLiteral("CLIENT_INFO"), 240, tr("field.INFO", u"Примечание"));
}

TClients::~TClients() {
    releaseOwnTransaction(*this);
}

// The record is pointed at the list's own database before the key is set and the row read. The
// result is false when no row has the key.
bool TClients::selectRecord(const Variant& key, ufb::TDBRecord& record) {
    record.setDatabase(getDatabase());
    record.SetKey(QStringLiteral("CLIENT_ID"), key);
    return record.Select() > 0;
}

// Two columns have an index to sort by; a request for another column leaves the current order as
// it is.
void TClients::sortByField(const QString& fieldName) {
    if (fieldName == QLatin1String("CLIENT_NAME"))
        sortByIndex(*this, QStringLiteral("CLIENT_NAME_IDX"));
    else if (fieldName == QLatin1String("CLIENT_ADDRESS"))
        sortByIndex(*this, QStringLiteral("CLIENT_ADDRESS_IDX"));
}

// Offers to add an unknown passport authority to the reference table. It doesn't stand in the way
// of the store: an empty field, a known authority or a declined question all just return, and the
// client row is posted as typed.
void TClients::beforePost() {
    const QString authority = getTable()->fieldByName(QStringLiteral("CLIENT_PASSPORT_INFO")).asString();
    if (authority.isEmpty()) return;
    // The text travels as a parameter: authorities hold apostrophes ("Дем'янівський РВ").
    ufb::AutoQuery q(QStringLiteral("select * from PASPORT_DATA where DATA = :DATA"), nullptr);
    q->setParam(QStringLiteral("DATA"), authority);
    q->open();
    if (!q->eof()) return;
    // The select is finished before the user is asked, because the same query object is reused for
    // the insert below.
    q->close();
    const QString question =
        tr("TClients.TClients.IBTableBeforePost.msg1_1", u"Добавить") + QStringLiteral(" \"") + authority +
        QStringLiteral("\" ") +
        tr("TClients.TClients.IBTableBeforePost.msg1_2", u"в справочник \"Кем выдан паспорт\"?");
    if (ui::dialogs().message(question, ui::MsgType::Confirmation, ui::Button::Ok, QString()) !=
        ui::ModalResult::Ok)
        return;
    q->setSql(QStringLiteral("insert into PASPORT_DATA (DATA) values (:DATA)"));
    q->setParam(QStringLiteral("DATA"), authority);
    q->execSql();
    // The new entry is committed at once, apart from the client row, so it remains even if that
    // row is not stored afterwards.
    q->transaction()->commit();
    pickupList_.fill();
}

// The key goes into the record first, because Select finds the row by it.
QString TClients::NameById(int id, fb::Transaction* transaction) {
    TClientInfo client;
    client.SetField(TClientInfo::fCLIENT_ID, id);
    client.Select(transaction);
    return client.GetField(TClientInfo::fCLIENT_NAME).toText();
}

namespace {

// The client's document as cash orders print it, Null parts as empty texts.
QString clientPassportText(const TClientInfo& client) {
    const auto text = [&client](TClientInfo::Column c) {
        const Variant v = client.GetField(c);
        return v.isEmpty() ? QString() : v.toText();
    };
    // The built-in text carries blanks on both sides, so it is trimmed and the separators are
    // added by hand. With all four parts empty the result still holds the two fixed words, which
    // is why IdentityById tests the parts and not this text.
    const QString issued = tr("TClients.TClients.PassportInfoById.PassportInfo", u" Виданий ").trimmed();
    return QStringLiteral("Паспорт ") + text(TClientInfo::fCLIENT_PASSPORT_SN) + u' ' +
           text(TClientInfo::fCLIENT_PASSPORT_NUM) + u' ' + issued + u' ' +
           text(TClientInfo::fCLIENT_PASSPORT_INFO) + u' ' + text(TClientInfo::fCLIENT_PASSPORT_DATE);
}

TClientInfo selectedClient(int id, fb::Transaction* transaction) {
    TClientInfo client;
    client.SetField(TClientInfo::fCLIENT_ID, id);
    client.Select(transaction);
    return client;
}

}  // namespace

QString TClients::PassportInfoById(int id, fb::Transaction* transaction) {
    return clientPassportText(selectedClient(id, transaction));
}

// Gives the passport text as soon as one of the four document fields holds more than blanks, and
// an empty string when none does. A client with just a passport number therefore still gets the
// full text, with the other parts empty.
QString TClients::IdentityById(int id, fb::Transaction* transaction) {
    const TClientInfo client = selectedClient(id, transaction);
    for (const TClientInfo::Column c :
         {TClientInfo::fCLIENT_PASSPORT_SN, TClientInfo::fCLIENT_PASSPORT_NUM,
          TClientInfo::fCLIENT_PASSPORT_INFO, TClientInfo::fCLIENT_PASSPORT_DATE}) {
        const Variant v = client.GetField(c);
        if (!v.isEmpty() && !v.toText().trimmed().isEmpty()) return clientPassportText(client);
    }
    return QString();
}

// ---- TAgentInfo -----------------------------------------------------------------------------------

TAgentInfo::TAgentInfo(int agentId, fb::Transaction* transaction) : transaction_(transaction) {
    // The second half of the arguments serves the error text alone: it tells the user which id was
    // looked for.
    read(QStringLiteral("AGENT_ID = :AGENT_ID"), QStringLiteral("AGENT_ID"), agentId,
         QStringLiteral("\nAGENT_ID = ") + QString::number(agentId));
    // The caller gave no login here, so the one found in the row is used.
    login_ = storedLogin_;
}

// Matches without regard to case but keeps the caller's spelling: asking for "ivanov" when the row
// holds "IVANOV" leaves login_ as "ivanov" and storedLogin_ as "IVANOV".
TAgentInfo::TAgentInfo(const QString& login, fb::Transaction* transaction)
    : transaction_(transaction), login_(login) {
    read(QStringLiteral("UPCASE(AGENT_LOGIN) = UPCASE(cast(:AGENT_LOGIN as varchar(255)))"),
         QStringLiteral("AGENT_LOGIN"), login, QStringLiteral("\nAGENT_LOGIN = ") + login);
}

// Loads the agent and insists on exactly one matching row. Being called from the constructors, its
// exception means that no half-filled TAgentInfo can exist.
void TAgentInfo::read(const QString& condition, const QString& paramName, const Variant& paramValue,
                      const QString& asked) {
    ufb::AutoQuery q(QStringLiteral("select * from AGENTS where ") + condition, transaction_);
    q->setParam(paramName, paramValue);
    q->open();
    int rows = 0;
    for (; !q->eof(); q->next()) {
        // A second row is enough to know that the match is ambiguous, so reading stops there. No
        // row leaves the count at 0, two or more leave it at 2, and both fail the test below.
        if (++rows > 1) break;
        agentId_ = q->fieldByName(QStringLiteral("AGENT_ID")).asInteger();
        agentName_ = q->fieldByName(QStringLiteral("AGENT_NAME")).asString();
        isManager_ = q->fieldByName(QStringLiteral("GROUP_ID")).asInteger() == 1;
        kassirId_ = q->fieldByName(QStringLiteral("KASSIR_ID")).asString();
        storedLogin_ = q->fieldByName(QStringLiteral("AGENT_LOGIN")).asString();
    }
    if (rows != 1)
        throw core::Exception(
            tr("u_loggedUser.userNotFound", u"Невозможно идентифициоровать пользователя программы") + asked);
}

// ---- TAgents --------------------------------------------------------------------------------------

TAgents::TAgents(fb::Database* database)
    : TableWrapper(QStringLiteral("AGENTS"), QStringLiteral("AGENT_ID"), orMainDb(database)) {
    ownTransaction_ = ownTransactionFor(*this);
    transaction_ = ownTransaction_.get();
    // Source of the group names for the AG_GROUP lookup. The interface language is read from the
    // settings once, here, with 1 as the default, so a later change of the setting does not reach
    // a list that already exists.
    groups_ = createQuery();
    groups_->setSql(
        QStringLiteral(" select AG.GROUP_ID, AGL.GROUP_NAME as GROUP_NAME from AGENTS_GROUP AG  left "
                       "join AGENTS_GROUP_LANGS AGL on AGL.ID_REC=AG.GROUP_ID  where AGL.ID_LANG=") +
        QString::number(
            utl::SettingsFile::readInt(QStringLiteral("LANG_MASTER"), QStringLiteral("interfeyce_lang"), 1)));

    addIntegerField(QStringLiteral("AGENT_ID"))->setVisible(false);
    required(addStringField(QStringLiteral("AGENT_NAME"), 80));
    // The table's column widths: a login is a server user name of at most 31 characters.
    required(addStringField(QStringLiteral("AGENT_LOGIN"), 31));
    required(addStringField(QStringLiteral("AGENT_PASSWORD"), 31));
    required(addIntegerField(QStringLiteral("GROUP_ID")));
    // AG_GROUP is no column of AGENTS: it shows the GROUP_NAME that groups_ holds for the row's
    // GROUP_ID, so users pick a name while the row stores the number.
    data::Field* group =
        addField(std::make_unique<data::Field>(data::DataType::String, 80, data::FieldKind::Lookup),
                 QStringLiteral("AG_GROUP"));
    group->setLookup(groups_.get(), QStringLiteral("GROUP_ID"), QStringLiteral("GROUP_ID"),
                     QStringLiteral("GROUP_NAME"));
    required(group);
    addStringField(QStringLiteral("KASSIR_ID"), 4);

    fb::Table* table = getTable();
    table->onNewRecord = [](data::Dataset& ds) { setKeyZeroWhenEmpty(ds, QStringLiteral("AGENT_ID")); };
    table->beforePost = [this](data::Dataset&) { IBTableBeforePost(); };
    // The wrapper's own handler finds the stored row's key first.
    table->afterPost = [this, keyRefresh = table->afterPost](data::Dataset& ds) {
        if (keyRefresh) keyRefresh(ds);
        IBTableAfterPost();
    };
    table->beforeDelete = [this](data::Dataset&) { IBTableBeforeDelete(); };
    table->afterDelete = [this](data::Dataset&) { IBTableAfterDelete(); };

    addColumnEh(QStringLiteral("AGENT_NAME"), 120, tr("common.FSN2", u"Ф.И.О."));
    addColumnEh(QStringLiteral("AG_GROUP"), 120, tr("TClients.TAgents.AG_GROUP", u"Группа"));
    addColumnEh(QStringLiteral("AGENT_LOGIN"), 190, tr("TClients.TAgents.AGENT_LOGIN", u"Логин"));
    addColumnEh(QStringLiteral("AGENT_PASSWORD"), 120, QStringLiteral("Пароль"));
    addColumnEh(QStringLiteral("KASSIR_ID"), 100, tr("TClients.TAgents.KASSIR_ID", u"Номер кассира"));
}

// The table is released while groups_ is still open, since its lookup field reads from that query.
TAgents::~TAgents() {
    releaseOwnTransaction(*this);
    groups_->close();
}

// The groups are opened first because the AG_GROUP lookup needs them as soon as the agent rows are
// shown; close goes the opposite way round.
bool TAgents::open() {
    groups_->open();
    return TableWrapper::open();
}

bool TAgents::close() {
    const bool closed = TableWrapper::close();
    groups_->close();
    return closed;
}

// Sorting works for the three columns that have an index; other names are ignored. AG_GROUP is a
// lookup field, so its order comes from the columns of AGENT_GROUP_IDX.
void TAgents::sortByField(const QString& fieldName) {
    if (fieldName == QLatin1String("AGENT_NAME"))
        sortByIndex(*this, QStringLiteral("AGENT_NAME_IDX"));
    else if (fieldName == QLatin1String("AG_GROUP"))
        sortByIndex(*this, QStringLiteral("AGENT_GROUP_IDX"));
    else if (fieldName == QLatin1String("AGENT_LOGIN"))
        sortByIndex(*this, QStringLiteral("AGENT_LOGIN_IDX"));
}

// This and the four lookups after it each run a query of their own and need no open list. Through
// TAgentInfo they throw unless exactly one agent matches, so callers get an exception and not a 0
// or an empty text for an unknown agent.
int TAgents::agentIdByLogin(const QString& login) {
    return TAgentInfo(login, nullptr).agentId();
}

QString TAgents::agentNameById(int agentId) {
    return TAgentInfo(agentId, nullptr).agentName();
}

QString TAgents::agentLoginById(int agentId) {
    return TAgentInfo(agentId, nullptr).login();
}

QString TAgents::agentNameByLogin(const QString& login) {
    return TAgentInfo(login, nullptr).agentName();
}

QString TAgents::kassirIdByLogin(const QString& login) {
    return TAgentInfo(login, nullptr).kassirId();
}

// ---- TAgents on the database server -------------------------------------------------------------

const QString TAgents::passwordMask = QStringLiteral("*******");

namespace {

// Limit on password attempts, shared by the security service and the SYSDBA connection.
const int kSecurityAttempts = 3;

// The roles a user of the group holds, each with the admin option for managers, who add users.
std::vector<TAgents::Grant> groupRoles(int groupId);

// A login becomes a server user name and enters role statements: only a plain identifier does.
void checkLogin(const QString& login) {
    // One letter and up to 30 further characters make 1 to 31 in all, the width of the AGENT_LOGIN
    // field. "ivan_2" passes, while "2ivan" and a name of 32 characters throw.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,30}$"));
    if (!identifier.match(login).hasMatch()) {
        throw core::Exception(tr("TClients.TAgents.IBTableBeforePost.Exception3",
                                 u"Логин пользователя должен начинаться с латинской буквы и содержать только "
                                 u"латинские буквы, цифры, \"_\" и \"$\", не более 31 символа") +
                              QStringLiteral(": ") + login);
    }
}

// The same rule as a yes or no, for rows already stored: there an unfit login is no error but a
// sign that no server user belongs to the row.
bool isIdentifier(const QString& login) {
    try {
        checkLogin(login);
        return true;
    } catch (const core::Exception&) {
        return false;
    }
}

// A user name as a quoted identifier: the server keeps it in upper case.
QString quotedUser(const QString& name) {
    // Quotes inside the name are doubled to stay part of it: ivan becomes "IVAN", and a"b becomes
    // "A""B".
    QString upper = name.toUpper();
    upper.replace(u'"', QStringLiteral("\"\""));
    return u'"' + upper + u'"';
}

// The security service as the administrator, with the password typed in this session or asked for.
void attachSecurity(fb::Service& service, const QString& host) {
    service.setServerName(host);
    // Held by reference and passed twice, as the password to try and as the place to put one typed
    // in, so that later calls in the session can reuse it.
    QString& password = udb::sessionSysdbaPassword();
    udb::tryActivateSs(service, password, kSecurityAttempts, &password);
}

// Attaches the security service and removes the login's server user. A new user has none yet, and
// one that is gone already is just as good: a row must stay storable and deletable.
void removeServerUser(fb::Service& service, const QString& host, const QString& login) {
    // The service stays attached on return, because the callers still have work to do on it or
    // detach it themselves. Errors other than a missing user are passed on.
    attachSecurity(service, host);
    try {
        service.deleteUser(login);
    } catch (const fb::NoSuchUser&) {
    }
}

// Used inside catch blocks, where a second exception from detach would replace the one about to be
// rethrown.
void detachQuietly(fb::Service& service) noexcept {
    try {
        service.detach();
    } catch (...) {
        // The failure being passed on matters more; the server drops the attachment anyway.
    }
}

}  // namespace

QString TAgents::serverHost() const {
    return udb::dbHost(getDatabase()->databaseName());
}

// Gives up a store that failed on the server: unlike the plain validation errors, it drops the
// row's changes. The rollback ends the list's transaction, so the list has to be opened again.
void TAgents::rollbackAndReopen() {
    serverUserWritten = 0;
    groupChanged_ = false;
    transaction_->rollback();
    open();
}

// Runs the checks first and touches the server last, because a server user is not part of the
// list's transaction and a rollback would not bring it back. A throw from here stops the row from
// being posted.
void TAgents::IBTableBeforePost() {
    fb::Table* table = getTable();
    const auto field = [table](const char* name) -> data::Field& {
        return table->fieldByName(QString::fromLatin1(name));
    };
    // Leftovers of an earlier, aborted store must not make this one grant roles or revoke
    // anything.
    serverUserWritten = 0;
    groupChanged_ = false;
    adminRevokes_.clear();
    // A row with a field left empty stays as typed, to be mended.
    for (const char* name : {"AGENT_LOGIN", "AGENT_PASSWORD", "AGENT_NAME", "GROUP_ID"}) {
        if (field(name).isNull() || field(name).asString().isEmpty()) {
            throw core::Exception(tr("TClients.TAgents.IBTableBeforePost.Exception",
                                     u"Необходимо заполнить все поля информации об агенте"));
        }
    }
    const QString login = field("AGENT_LOGIN").asString();
    const QString password = field("AGENT_PASSWORD").asString();
    // Edit means that the row is already stored; a new row is in another state and takes the
    // duplicate check further down.
    const bool existed = table->state() == data::DatasetState::Edit;
    if (existed) {
        ufb::AutoQuery q(
            QStringLiteral("select AGENT_LOGIN, GROUP_ID from AGENTS where AGENT_ID = :AGENT_ID"),
            transaction_);
        q->setParam(QStringLiteral("AGENT_ID"), field("AGENT_ID").value());
        q->open();
        if (!q->eof()) {
            // The login ties the row to its server user, so a stored row may not change it. The
            // comparison is exact: even "ivan" to "Ivan" is refused.
            if (q->fieldByName(QStringLiteral("AGENT_LOGIN")).asString() != login)
                throw core::Exception(tr("TClients.TAgents.IBTableBeforePost.Exception2",
                                         u"Нельзя изменять логин пользователя"));
            // Remembered for IBTableAfterPost, which has to adjust the roles even when the
            // password stays the same.
            groupChanged_ =
                q->fieldByName(QStringLiteral("GROUP_ID")).asInteger() != field("GROUP_ID").asInteger();
        }
    }
    // A stored row shows the mask in place of its password. If the mask is left as it is, the
    // server user stays untouched; typing anything else, say "abc", makes that the new password.
    const bool newPassword = password != passwordMask;
    // The login rule applies when the server is about to be involved. An old row with an unfit
    // login can thus still have its name or cashier number edited.
    if (!existed || newPassword || groupChanged_) checkLogin(login);
    if (!existed) {
        // Logins that differ only in case are one server user.
        ufb::AutoQuery q(QStringLiteral("select count(*) as N from AGENTS where UPCASE(AGENT_LOGIN) = "
                                        "UPCASE(cast(:AGENT_LOGIN as varchar(31)))"),
                         transaction_);
        q->setParam(QStringLiteral("AGENT_LOGIN"), login);
        q->open();
        // A count yields one row even when nothing matches, so there is no need to test for the
        // end first.
        if (q->fieldByName(QStringLiteral("N")).asInteger() > 0)
            throw core::Exception(tr("TClients.TAgents.IBTableBeforePost.Exception4",
                                     u"Пользователь с таким логином уже существует") +
                                  QStringLiteral(": ") + login);
    }
    // Without a new password the server user is left alone; a changed group is dealt with after
    // the post.
    if (!newPassword) return;

    fb::Service service;
    try {
        // A password change is carried out as deleting the server user and adding it again, so new
        // and existing agents share one path.
        removeServerUser(service, serverHost(), login);
        // If the service is still busy with the deletion, it gets a second before the user of the
        // same name is added.
        if (service.running()) QThread::msleep(1000);
        service.addUser(login, password, login);
        service.detach();
    } catch (...) {
        detachQuietly(service);
        rollbackAndReopen();
        throw;
    }
    // Must come after addUser has succeeded and before the row is written: the AGENTS table then
    // stores the mask and not the typed password.
    field("AGENT_PASSWORD").setValue(passwordMask);
    // Tells IBTableAfterPost that the user was created anew and that missing roles are to be
    // granted.
    serverUserWritten = 1;
}

void TAgents::IBTableAfterPost() {
    data::Dataset& ds = *getDataSet();
    const QString login = ds.fieldByName(QStringLiteral("AGENT_LOGIN")).asString();
    // True when the user was written or the group changed. It lets setRoles grant missing roles;
    // otherwise setRoles does no more than take surplus ones back.
    const bool rolesDue = serverUserWritten != 0 || groupChanged_;
    // A login that never became a server user has no roles to look after.
    if (!isIdentifier(login)) return;
    int statements = 0;
    try {
        // Even with nothing due, a grant that a failed store left to the administrator is taken back.
        statements =
            setRoles(login, groupRoles(ds.fieldByName(QStringLiteral("GROUP_ID")).asInteger()), rolesDue);
    } catch (...) {
        // The row has been posted but not committed, so the rollback takes it back along with the
        // failed role change, and the caller still sees the original error.
        rollbackAndReopen();
        throw;
    }
    // With no role work done or queued, the posted row is left in the list's open transaction for
    // the directory form to commit or roll back.
    if (!rolesDue && statements == 0 && adminRevokes_.empty()) return;
    // The row and its roles are stored together.
    transaction_->commit();
    // The commit ended the transaction the list was reading on, so the list is opened again and
    // placed on its first row.
    open();
    getDataSet()->first();
    serverUserWritten = 0;
    groupChanged_ = false;
    // Comes last because it works over another connection: the row and its roles are already
    // stored, and trouble there cannot undo them.
    revokeAsAdministrator();
}

// Refuses to delete an agent who still has contracts or is the connected user, and only then
// removes the server user and the roles. A throw keeps the row in place.
void TAgents::IBTableBeforeDelete() {
    data::Dataset& ds = *getDataSet();
    // Empties the queue before any early return, so that IBTableAfterDelete cannot act on grants
    // of another agent.
    adminRevokes_.clear();
    const Variant agentId = ds.fieldByName(QStringLiteral("AGENT_ID")).value();
    const QString login = ds.fieldByName(QStringLiteral("AGENT_LOGIN")).asString();
    {
        ufb::AutoQuery q(QStringLiteral("Select contract_id from penalty_contracts where AGENT_ID = ") +
                             udb::var2DbVar(agentId),
                         nullptr);
        q->open();
        if (!q->eof())
            throw core::Exception(
                tr("TClients.TAgents.IBTableBeforeDelete.Exception",
                   u"Невозможно удалить пользователя, т.к. существуют созданные им договора.\n"
                   u"Если вы хотите удалить этого пользователя, удалите все договора созданные "
                   u"им."));
    }
    // The server knows a user by its name in any case.
    if (login.compare(getDatabase()->userName(), Qt::CaseInsensitive) == 0)
        throw core::Exception(
            tr("TClients.TAgents.IBTableBeforeDelete.Exception2", u"Нельзя удалить текущего пользователя") +
            QStringLiteral(" \n\nInfo: src/contracts/TClients.cpp:") + QString::number(__LINE__));
    // A login that is no identifier was never let onto the server: only the row goes.
    if (!isIdentifier(login)) return;

    fb::Service service;
    try {
        removeServerUser(service, serverHost(), login);
        // With an empty wanted list each grant still held is surplus: it is either revoked here or
        // queued for the administrator.
        setRoles(login, {}, false);
        service.detach();
    } catch (...) {
        detachQuietly(service);
        // The row stays after a failure, so its queued grants must not be revoked by a later call.
        adminRevokes_.clear();
        throw;
    }
}

// The commit makes the deletion and the role revokes final together; the queued grants follow once
// that has succeeded.
void TAgents::IBTableAfterDelete() {
    transaction_->commit();
    open();
    revokeAsAdministrator();
}

namespace {

// Group 0 gets the plain agent role and other groups get both roles with the admin option. The
// grantor is left empty because setRoles compares wanted grants by role and admin option alone.
std::vector<TAgents::Grant> groupRoles(int groupId) {
    if (groupId == 0) return {{QStringLiteral("AGENTROLE"), QString(), false}};
    return {{QStringLiteral("AGENTROLE"), QString(), true}, {QStringLiteral("MASTERROLE"), QString(), true}};
}

}  // namespace

// Compares the grants held with those wanted and runs the difference. An agent holding plain
// AGENTROLE from the current user who moves to group 1 gets one REVOKE, as the admin option
// differs, and then two GRANTs with it, so the result is 3. Grants made by others are queued in
// adminRevokes_ and not counted.
int TAgents::setRoles(const QString& login, const std::vector<Grant>& wanted, bool grantMissing) {
    // The name is matched against the system table, where the server keeps it in upper case.
    const QString user = login.toUpper();
    auto q = createQuery();
    q->setSql(QStringLiteral("select CURRENT_USER as ME from RDB$DATABASE"));
    q->open();
    const QString me = q->fieldByName(QStringLiteral("ME")).asString().trimmed();
    q->close();
    // RDB$USER_TYPE 8: granted to a user. Any grant option counts as the admin option for a role.
    q->setSql(QStringLiteral(
        "select RDB$RELATION_NAME as ROLE_NAME, RDB$GRANTOR as GRANTOR, coalesce(RDB$GRANT_OPTION, 0) as ADM "
        "from RDB$USER_PRIVILEGES where RDB$PRIVILEGE = 'M' and RDB$USER_TYPE = 8 and RDB$USER = :U "
        "and RDB$RELATION_NAME in ('AGENTROLE', 'MASTERROLE')"));
    q->setParam(QStringLiteral("U"), user);
    q->open();
    // The grants are copied out first because the same query object later runs the statements.
    std::vector<Grant> held;
    for (; !q->eof(); q->next()) {
        held.push_back({q->fieldByName(QStringLiteral("ROLE_NAME")).asString().trimmed(),
                        q->fieldByName(QStringLiteral("GRANTOR")).asString().trimmed(),
                        q->fieldByName(QStringLiteral("ADM")).asInteger() != 0});
    }
    q->close();

    QStringList statements;
    // Runs parallel to wanted: entry i becomes true once a held grant covers wanted[i], whoever
    // granted it.
    std::vector<bool> satisfied(wanted.size(), false);
    for (const Grant& g : held) {
        const auto match = std::find_if(wanted.begin(), wanted.end(), [&g](const Grant& w) {
            return w.role == g.role && w.admin == g.admin;
        });
        if (match != wanted.end()) {
            // The distance from the start of wanted is the index of the matching entry.
            satisfied[match - wanted.begin()] = true;
        } else if (g.grantor == me) {
            statements << QStringLiteral("REVOKE ") + g.role + QStringLiteral(" FROM ") + quotedUser(user);
        } else {
            // Only the grantor may revoke a grant, or the administrator naming the grantor.
            adminRevokes_.push_back(g);
        }
    }
    // The name is kept apart because by the time of the revoke the list has been reopened and
    // stands on another row.
    if (!adminRevokes_.empty()) revokeLogin_ = user;
    // The grants are added after the revokes on purpose: in the opposite order, a REVOKE of the
    // same role would take away the grant just made.
    for (size_t i = 0; grantMissing && i < wanted.size(); ++i) {
        if (satisfied[i]) continue;
        statements << QStringLiteral("GRANT ") + wanted[i].role + QStringLiteral(" TO ") + quotedUser(user) +
                          (wanted[i].admin ? QStringLiteral(" WITH ADMIN OPTION") : QString());
    }
    for (const QString& statement : statements) {
        q->setSql(statement);
        q->execSql();
    }
    // Queued grants are missing from this number, which is why the after-post handler tests
    // adminRevokes_ as well.
    return static_cast<int>(statements.size());
}

// Takes back the grants that setRoles queued, as SYSDBA and naming each grantor. It does nothing
// when the queue is empty.
void TAgents::revokeAsAdministrator() {
    if (adminRevokes_.empty()) return;
    // The queue is emptied before the work starts, so a failed attempt is not repeated from stale
    // entries; the next store of the agent finds the remaining grants again.
    const std::vector<Grant> revokes = std::move(adminRevokes_);
    adminRevokes_.clear();
    try {
        const QString path = getDatabase()->databaseName();
        fb::Database admin(path);
        admin.setUserName(QStringLiteral("SYSDBA"));
        // The embedded engine trusts the name; a server asks for the password.
        if (path.startsWith(udb::dbHost(path) + u':')) {
            QString& password = udb::sessionSysdbaPassword();
            udb::tryAsSysdba(
                [&admin](const QString& current) {
                    admin.setPassword(current);
                    admin.open();
                },
                password, kSecurityAttempts, &password);
        } else {
            admin.open();
        }
        // One transaction covers the whole queue, and the commit is reached only if every revoke
        // went through.
        fb::Transaction t(&admin);
        fb::Statement st(&t);
        for (const Grant& g : revokes) {
            st.setSql(QStringLiteral("REVOKE ") + g.role + QStringLiteral(" FROM ") +
                      quotedUser(revokeLogin_) + QStringLiteral(" GRANTED BY ") + quotedUser(g.grantor));
            st.execute();
        }
        t.commit();
    } catch (const core::Exception& e) {
        // Shown and not rethrown: the agent's row has been committed by now, so there is no store
        // left to abort.
        ui::showFailure(QString(), e);
    }
}

// ---- TPlaceInfo, TPlaces --------------------------------------------------------------------------

TPlaceInfo::TPlaceInfo() : TDBRecord(QStringLiteral("PLACES"), nullptr) {}

TPlaces::TPlaces(fb::Database* database)
    : TableWrapper(QStringLiteral("PLACES"), QStringLiteral("PLACE_ID"), orMainDb(database)) {
    ownTransaction_ = ownTransactionFor(*this);
    transaction_ = ownTransaction_.get();
    // The key is kept as a hidden field, and the name is the one column users see and must fill
    // in.
    addIntegerField(QStringLiteral("PLACE_ID"))->setVisible(false);
    required(addStringField(QStringLiteral("PLACE_NAME"), 255));
    addColumnEh(QStringLiteral("PLACE_NAME"), 150, QStringLiteral("Место"));
}

TPlaces::~TPlaces() {
    releaseOwnTransaction(*this);
}

// Reads the row through a separate record on the list's database, so it works whether or not the
// list is open and does not move its current row.
QString TPlaces::placeNameById(int placeId) const {
    TPlaceInfo place;
    place.setDatabase(getDatabase());
    place.SetKey(QStringLiteral("PLACE_ID"), placeId);
    // A contract without a place, or with one deleted since, shows none.
    if (place.Select() == 0) return QString();
    return place.GetField(QStringLiteral("PLACE_NAME")).toText();
}

// ---- texts ----------------------------------------------------------------------------------------

std::vector<std::pair<QString, QString>> clientsTexts(int language) {
    // Each entry holds a key, the Russian text and the Ukrainian text. The keys have to match
    // those in the tr calls above letter for letter, and the texts after the bar-separated
    // passport headings keep the same "|" layout in both languages.
    static const kvtr::Text texts[] = {
        {"common.FSN2", u"Ф.И.О.", u"П.І.Б."},
        {"field.INFO", u"Примечание", u"Примітка"},
        {"TClients.TClients.CLIENT_ADDRESS", u"Адрес", u"Адреса"},
        {"TClients.TClients.CLIENT_INN", u"ИНН", u"ІПН"},
        {"TClients.TClients.CLIENT_PASSPORT_SN", u"Паспорт|Серия", u"Паспорт|Серія"},
        {"TClients.TClients.CLIENT_PASSPORT_NUM", u"Паспорт|Номер", u"Паспорт|Номер"},
        {"TClients.TClients.CLIENT_PASSPORT_INFO", u"Паспорт|Кем выдан", u"Паспорт|Ким виданий"},
        {"TClients.TClients.CLIENT_PASSPORT_DATE", u"Паспорт|Дата выдачи", u"Паспорт|Дата видачі"},
        {"TClients.TClients.CLIENT_PHONE", u"Телефон", u"Телефон"},
        {"TClients.TClients.PassportInfoById.PassportInfo", u"Выданный", u"Виданий"},
        {"TClients.TClients.IBTableBeforePost.msg1_1", u"Добавить", u"Додати"},
        {"TClients.TClients.IBTableBeforePost.msg1_2", u"в справочник \"Кем выдан паспорт\"?",
         u"до довідника \"Ким виданий паспорт\"?"},
        {"TClients.TAgents.AG_GROUP", u"Группа", u"Група"},
        {"TClients.TAgents.AGENT_LOGIN", u"Логин", u"Логін"},
        {"TClients.TAgents.KASSIR_ID", u"Номер кассира", u"Номер касира"},
        {"TClients.TAgents.IBTableBeforePost.Exception",
         u"Необходимо заполнить все поля информации об агенте",
         u"Необхідно заповнити всі поля інформації про агента"},
        {"TClients.TAgents.IBTableBeforePost.Exception2", u"Нельзя изменять логин пользователя",
         u"Не можна змінювати логін користувача"},
        {"TClients.TAgents.IBTableBeforePost.Exception3",
         u"Логин пользователя должен начинаться с латинской буквы и содержать только латинские буквы, цифры, "
         u"\"_\" и \"$\", не более 31 символа",
         u"Логін користувача має починатися з латинської літери і містити лише латинські літери, цифри, "
         u"\"_\" "
         u"і \"$\", не більше 31 символу"},
        {"TClients.TAgents.IBTableBeforePost.Exception4", u"Пользователь с таким логином уже существует",
         u"Користувач з таким логіном уже існує"},
        {"TClients.TAgents.IBTableBeforeDelete.Exception",
         u"Невозможно удалить пользователя, т.к. существуют созданные им договора.\nЕсли вы хотите удалить "
         u"этого пользователя, удалите все договора созданные им.",
         u"Неможливо видалити користувача, оскільки існують створені ним договори.\nЯкщо ви хочете видалити "
         u"цього користувача, видаліть усі договори, створені ним."},
        {"TClients.TAgents.IBTableBeforeDelete.Exception2", u"Нельзя удалить текущего пользователя",
         u"Не можна видалити поточного користувача"},
        {"u_loggedUser.userNotFound", u"Невозможно идентифициоровать пользователя программы",
         u"Неможливо ідентифікувати користувача програми"},
    };
    return kvtr::textsIn(texts, language);
}

}  // namespace TolvLogic
