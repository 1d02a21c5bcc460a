// Shows the reports' period dialog over a database (the demo's) as a user would see it, and prints
// what it answered.
//   tolvanix-perioddemo DATABASE [--lang 1|2] [--date DD.MM.YYYY] [--grab FILE]
// With --grab it saves a picture of the dialog into the file and closes it with Cancel.

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "f_Period.h"
#include "kv_MainDb.h"
#include "platform/core/Formats.h"
#include "platform/fb/Database.h"
#include "platform/ui/QtDialogs.h"

namespace {

QString option(const QStringList& args, const QString& name) {
    const qsizetype at = args.indexOf(name);
    return at > 0 && at + 1 < args.size() ? args[at + 1] : QString();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    setProcessFormats();
    ui::installQtDialogs();
    const QStringList args = app.arguments();
    if (args.size() < 2 || args[1].startsWith(QStringLiteral("--"))) {
        std::fprintf(stderr,
                     "usage: tolvanix-perioddemo DATABASE [--lang 1|2] [--date DD.MM.YYYY] [--grab FILE]\n");
        return 2;
    }
    if (const QString lang = option(args, QStringLiteral("--lang")); !lang.isEmpty())
        ui::Form::setLanguage(lang.toInt());
    core::DateTime date;
    if (const QString text = option(args, QStringLiteral("--date")); !text.isEmpty())
        core::tryStrToDateTime(text, date);
    fb::Database db(args[1]);
    db.open();
    TolvMain::setZarvelDb(&db);
    int result = 0;
    {
        Common::TFPeriod dialog(QString(), date);
        if (const QString grab = option(args, QStringLiteral("--grab")); !grab.isEmpty()) {
            QTimer::singleShot(500, &dialog, [&dialog, grab] {
                dialog.grab().save(grab);
                dialog.btn_Cancel->click();
            });
        }
        if (dialog.execute()) {
            std::printf("%s - %s, branch %d\n", qPrintable(core::dateToStr(dialog.getBeginDate())),
                        qPrintable(core::dateToStr(dialog.getEndDate())), dialog.getFilialId());
        } else {
            std::printf("cancelled\n");
            result = 1;
        }
    }
    TolvMain::setZarvelDb(nullptr);
    return result;
}
