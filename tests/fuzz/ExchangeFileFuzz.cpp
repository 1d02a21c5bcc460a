// libFuzzer entry for the exchange file reader: any bytes, as an archive and as its text, end in the
// reader's own error or a content, never in a crash or a sanitizer report.

#include <cstddef>
#include <cstdint>

#include "u_ExchangeFile.h"

namespace {

// The first input the fuzzer mutates when it starts without a corpus: a valid file.
QByteArray seedArchive() {
    ExportImport::ExchangeContent content;
    content.header.periodStart = QDate(2010, 3, 15);
    content.header.periodEnd = QDate(2010, 4, 1);
    content.lines(ExportImport::ExchangeSection::Contracts) = {
        QStringLiteral("insert into PENALTY_DEPOSITS ( CONTRACT_ID,DEPOSIT_PERC,DEPOSIT_SUM ) values ( "
                       "'123','20','100000' )")};
    return ExportImport::packExchangeFile(content);
}

void readBoth(const QByteArray& bytes) {
    try {
        ExportImport::readExchangeFile(bytes);
    } catch (const ExportImport::ExchangeFileError&) {
    }
    try {
        ExportImport::readExchangeText(bytes);
    } catch (const ExportImport::ExchangeFileError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool seeded = (readBoth(seedArchive()), true);
    (void)seeded;
    readBoth(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    return 0;
}
