// Makes the database of a busy office for measuring the program at a real office's scale: N days of
// new contracts (137 a day unless told), payments, loan increases, redemptions, pledges put on sale
// and sold, weekly acts and a second branch, the same for the same seed.
//   tolvanix-busyoffice [--days N] [--per-day N] [--seed N] [--start YYYY-MM-DD] [--db-dir DIR] FILE

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

#include "BusyOffice.h"
#include "platform/core/Exception.h"
#include "platform/fb/LockFolder.h"

namespace {

const char kUsage[] =
    "usage: tolvanix-busyoffice [--days N] [--per-day N] [--seed N] [--start YYYY-MM-DD] [--db-dir DIR] "
    "DATABASE_FILE\n";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    QTextStream out(stdout);
    const QStringList args = app.arguments().mid(1);
    busyoffice::Options options;
    options.dbDir = QStringLiteral(TOLV_SOURCE_DIR) + QStringLiteral("/db");
    QString target;
    bool ok = true;
    for (int i = 0; i < args.size() && ok; ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QStringLiteral("--days") && hasValue) {
            options.days = args[++i].toInt(&ok);
        } else if (a == QStringLiteral("--per-day") && hasValue) {
            options.contractsPerDay = args[++i].toInt(&ok);
        } else if (a == QStringLiteral("--seed") && hasValue) {
            options.seed = args[++i].toULongLong(&ok);
        } else if (a == QStringLiteral("--start") && hasValue) {
            options.start = QDate::fromString(args[++i], Qt::ISODate);
            ok = options.start.isValid();
        } else if (a == QStringLiteral("--db-dir") && hasValue) {
            options.dbDir = args[++i];
        } else if (target.isEmpty() && !a.startsWith(u'-')) {
            target = a;
        } else {
            ok = false;
        }
    }
    if (!ok || target.isEmpty() || options.days < 1 || options.contractsPerDay < 1) {
        err << kUsage;
        return 2;
    }
    fb::prepareLockFolder();
    QElapsedTimer timer;
    timer.start();
    try {
        const busyoffice::Counts c =
            busyoffice::generate(target, options, [&](const QDate& day, const auto&) {
                if (day.day() == 1 || day == options.start.addDays(options.days - 1)) {
                    out << day.toString(Qt::ISODate) << '\n';
                    out.flush();
                }
            });
        out << "made " << target << " in " << timer.elapsed() / 1000.0 << " s: " << c.contracts
            << " contracts, " << c.operations << " operations, " << c.closed << " redeemed, " << c.toSale
            << " put on sale, " << c.sales << " sold, " << c.acts << " acts of " << c.actItems << " items, "
            << c.clients << " clients\n";
    } catch (const core::Exception& e) {
        err << "tolvanix-busyoffice: " << e.message() << '\n';
        return 1;
    }
    return 0;
}
