// Arbitrary bytes as a call list: reading, the field cuts, the automatic
// period, the ignore rules (all off, then all on), each row's reason and the
// minute totals, the same way an import goes through a file. Any VbError is an
// expected outcome; a crash, a hang or a sanitizer report is a fault.

#include "import/calllist.h"
#include "import/rowreason.h"
#include "vb/error.h"
#include "vb/text.h"

#include <QByteArray>
#include <QDate>

#include <cstdint>
#include <vector>

namespace {

void importOnce(const QByteArray &bytes, const IgnoreOptions &rules)
{
    CallListFile file;
    file.OpenBuffer(bytes);
    qint16 sum = 0;
    IgnoreOptions o = rules;
    try {
        for (int i = 0; i < 3; ++i)
            file.ReadLine();
        bool automatic = true;
        std::vector<QByteArrayView> counted;
        for (;;) {
            const QByteArrayView line = file.ReadLine();
            if (line.isEmpty())
                break;
            const CallLine c = CutCallLine(line);
            (void)Decode1252(c.Entry);
            (void)Decode1252(c.Phone);
            (void)Decode1252(c.Cost);
            if (automatic) {
                o.von = TextToDate(c.Date);
                o.bis = AddDays(AddMonths(o.von, 1), -1);
                automatic = false;
            }
            const quint8 rules = IgnoreCallLineRules(line, line, o);
            if (rules == 0)
                counted.push_back(c.Duration);
            else
                (void)IgnoredReason(rules, *MakeRowJudgement(o), c.Phone);
            if (file.AtEnd())
                break;
        }
        for (const QByteArrayView d : counted) {
            (void)CountedReason(d);
            sum = AddInt16(sum, CallMinutes(d));
        }
        // The display arithmetic of the totals.
        (void)SubInt16(120, sum);
        (void)Int16ToText(sum);
    } catch (const VbError &) {
    }
    file.Close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static const std::vector<QByteArray> prefixes = {"0190", "0900", "", "22"};
    SetTodayForTesting(QDate(2004, 10, 15));

    IgnoreOptions off;
    importOnce(bytes, off);

    IgnoreOptions on;
    on.shorter = true;
    on.shorterDigits = 3;
    on.begin = true;
    on.prefixes = &prefixes;
    on.noUnits = true;
    on.outside = true;
    importOnce(bytes, on);
    return 0;
}
