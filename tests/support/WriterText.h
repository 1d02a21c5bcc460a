#pragma once
// A document as LibreOffice Writer reads it: converted headless to UTF-8 text, so a test sees what a
// word processor shows rather than what our own reader parses.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace testsupport {

// Converts the documents into `workDir`/txt in one LibreOffice run (with a private profile under
// `workDir`) and returns their texts in the same order; an empty text with a test failure for a
// document the conversion left nothing for, or for all when Writer is missing.
inline QStringList writerTexts(const QStringList& docs, const QString& workDir) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        ADD_FAILURE() << "LibreOffice Writer is needed (libreoffice-writer-nogui)";
        return QStringList(docs.size(), QString());
    }
    QProcess lo;
    lo.setProcessChannelMode(QProcess::MergedChannels);
    lo.start(soffice, QStringList{QStringLiteral("-env:UserInstallation=file://") + workDir +
                                      QStringLiteral("/profile"),
                                  QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                  QStringLiteral("txt:Text (encoded):UTF8"), QStringLiteral("--outdir"),
                                  workDir + QStringLiteral("/txt")} +
                          docs);
    if (!lo.waitForFinished(180000)) ADD_FAILURE() << "LibreOffice did not finish";
    const QString output = QString::fromUtf8(lo.readAll());
    QStringList texts;
    for (const QString& doc : docs) {
        QFile txt(workDir + QStringLiteral("/txt/") + QFileInfo(doc).completeBaseName() +
                  QStringLiteral(".txt"));
        if (!txt.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no text from LibreOffice for " << doc.toStdString() << ": "
                          << output.toStdString();
            texts << QString();
            continue;
        }
        texts << QString::fromUtf8(txt.readAll());
    }
    return texts;
}

// The one document's text, as writerTexts reads it.
inline QString writerText(const QString& doc, const QString& workDir) {
    return writerTexts({doc}, workDir).value(0);
}

}  // namespace testsupport
