/*
 * Holds three plain pointers for the whole process and hands them out through getters that throw
 * instead of returning null. The setters only store what they are given, so nothing here owns or
 * frees the objects, and installing null makes the matching getter throw again.
 */
#include "kv_MainDb.h"

#include "platform/core/Exception.h"

namespace TolvMain {

namespace {
fb::Database* zarvelDb = nullptr;
fb::Transaction* changeTransact = nullptr;
fb::Transaction* selectTransact = nullptr;
}  // namespace

fb::Database* getZarvelDb() {
    if (!zarvelDb) throw core::Exception(QStringLiteral("The program database is not connected"));
    return zarvelDb;
}

fb::Transaction* getChangeTransact() {
    if (!changeTransact) throw core::Exception(QStringLiteral("The program database is not connected"));
    return changeTransact;
}

fb::Transaction* getSelectTransact() {
    if (!selectTransact) throw core::Exception(QStringLiteral("The program database is not connected"));
    return selectTransact;
}

void setZarvelDb(fb::Database* database) {
    zarvelDb = database;
}

void setChangeTransact(fb::Transaction* transaction) {
    changeTransact = transaction;
}

void setSelectTransact(fb::Transaction* transaction) {
    selectTransact = transaction;
}

}  // namespace TolvMain
