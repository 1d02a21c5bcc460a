#pragma once
// A folder of its own per test, tables made from field lists, and the file's bytes as written.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "DBF.h"

namespace tolvtest {

struct FieldDef {
    const char* name;
    Dbf::TFLDType type;
    int size;
    int precision = 0;
};

class DbfFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QDate today{2010, 4, 1};

    QString path(const QString& name = QStringLiteral("T.DBF")) const { return dir.filePath(name); }

    // A table with the clock of the fixture, not yet created.
    std::unique_ptr<Dbf::TDbf> define(const std::vector<FieldDef>& defs,
                                      const QString& name = QStringLiteral("T.DBF")) {
        auto t = std::make_unique<Dbf::TDbf>();
        t->setClock([this] { return today; });
        t->SetTableName(path(name));
        for (const FieldDef& d : defs)
            t->AddFieldDefs(QString::fromUtf8(d.name), d.type, static_cast<quint8>(d.size),
                            static_cast<quint8>(d.precision));
        return t;
    }

    std::unique_ptr<Dbf::TDbf> create(const std::vector<FieldDef>& defs,
                                      Dbf::TCodePage cp = Dbf::TCodePage::NONE,
                                      const QString& name = QStringLiteral("T.DBF")) {
        auto t = define(defs, name);
        t->CreateTable();
        if (cp != Dbf::TCodePage::NONE) t->SetCodePage(cp);
        return t;
    }

    QByteArray bytes(const QString& name = QStringLiteral("T.DBF")) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Record k (1-based) as the file holds it, deletion flag first.
    QByteArray record(int k, const QString& name = QStringLiteral("T.DBF")) const {
        const QByteArray all = bytes(name);
        const int header = quint8(all[8]) | quint8(all[9]) << 8;
        const int length = quint8(all[10]) | quint8(all[11]) << 8;
        return all.mid(header + (k - 1) * length, length);
    }

    // The folder's files other than the ones named: no temporary copy may stay behind.
    QStringList otherFiles(const QStringList& expected) const {
        QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& e : expected) files.removeAll(e);
        return files;
    }
};

}  // namespace tolvtest
