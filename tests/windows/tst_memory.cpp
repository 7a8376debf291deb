// An import that runs short of memory, or of room in the list for another
// import, says so and leaves the open period as it was: its rows, its dates,
// its header and its figures. The address space is limited in a child process
// of this program, started again with the child's test function.

#include "qftest.h"
#include "support/calllines.h"
#include "support/importsession.h"
#include "support/person.h"

#include "app/frmMain.h"
#include "import/callread.h"
#include "import/callsource.h"
#include "app/importrun.h"
#include "period/frmDaten.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"
#include "vb/listview.h"
#include "vb/progressbar.h"
#include "vb/text.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

// Under AddressSanitizer the process reserves terabytes of address space for
// its shadow memory: a limit on the address space cannot be set for it.
#if defined(__SANITIZE_ADDRESS__)
#define QF_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QF_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

using QfTest::MsgCall;
using QfTest::Person;

using QfTest::kHeader;

QByteArray callLine(int entry, const QByteArray &date, const QByteArray &duration)
{
    return QfTest::CallRow(entry, "03023125117", date, "1", duration, "12:00:00", "0,06");
}

QString example()
{
    return QfTest::ExampleFile();
}

// A call list of `calls` calls in November 2004, of no minutes, so that any
// number of them keeps the 16-bit sum in range.
QByteArray bigList(int calls)
{
    const QByteArray one = callLine(1, "15.11.04", "00:00,00");
    QByteArray out;
    out.reserve(kHeader.size() + qsizetype(calls) * one.size());
    out += kHeader;
    for (int i = 1; i <= calls; ++i)
        out += callLine(i, i == 1 ? "15.11.04" : "16.11.04", "00:00,00");
    return out;
}

void quickImport(frmMain &main, Person &p, const QString &path)
{
    p.files.push_back(path);
    main.mnuQuick->trigger();
}

void plainImport(frmMain &main, Person &p, const QString &path)
{
    p.files.push_back(path);
    main.mnuImportTxt->trigger();
}

// Everything of the open period that a person sees or the next run reads.
struct PeriodState
{
    bool exists = false;
    qint16 flOpen = 0;
    QDate von, bis;
    int rows = 0;
    int viewRows = 0; // the rows the view shows, made ready ones included
    QString first, last; // the texts of the first and the last row
    QString title, minZeit, maxZeit, summe, remaining, max;
    bool minutesBar = false, neg = false, daysBar = false;

    bool operator==(const PeriodState &) const = default;
};

PeriodState stateOf(frmMain &main)
{
    PeriodState s;
    s.exists = main.DatenExists();
    s.flOpen = main.flOpen;
    s.von = main.Von;
    s.bis = main.Bis;
    if (!s.exists)
        return s;
    frmDaten *d = main.Daten();
    ListView *list = d->lvwGespr;
    s.rows = list->Count();
    s.viewRows = list->model()->rowCount();
    const auto texts = [list](int row) {
        QString t;
        for (int j = 0; j <= 6; ++j)
            t += QString::fromLatin1(list->SubItemBytes(row, j)) + QLatin1Char('|');
        return t + QString::number(list->ForeColor(row, 0).rgb(), 16);
    };
    if (s.rows > 0) {
        s.first = texts(1);
        s.last = texts(s.rows);
    }
    s.title = d->windowTitle();
    s.minZeit = d->lblMinZeit->text();
    s.maxZeit = d->lblMaxZeit->text();
    s.summe = d->lblSumme->text();
    s.remaining = d->lblRemaining->text();
    s.max = d->lblMax->text();
    s.minutesBar = d->barMinuten->isVisibleTo(d);
    s.neg = d->lblNeg->isVisibleTo(d);
    s.daysBar = d->barZeitraum->isVisibleTo(d);
    return s;
}

QByteArray describe(const PeriodState &s)
{
    return QStringLiteral("exists=%1 flOpen=%2 %3-%4 rows=%5/%8 title=[%6] summe=[%7]")
        .arg(s.exists)
        .arg(s.flOpen)
        .arg(s.von.toString(Qt::ISODate), s.bis.toString(Qt::ISODate))
        .arg(s.rows)
        .arg(s.title, s.summe)
        .arg(s.viewRows)
        .toLocal8Bit();
}

// The one message of an import that ran short of memory.
bool isMemoryMessage(const MsgCall &m)
{
    return m.style == 16 && m.title == QStringLiteral("Fehler beim Importieren")
           && m.prompt.contains(QStringLiteral("nicht genug Arbeitsspeicher")) && m.prompt == ImportMemoryText;
}

#ifdef Q_OS_LINUX
// The address space the process has mapped, in bytes.
qint64 mappedBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(0).toLongLong() * qint64(::sysconf(_SC_PAGESIZE));
}
#endif

const char *const kChildVariable = "QF_TST_MEMORY_CHILD";

} // namespace

class tst_memory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shortOfAddressSpace_data();
    void shortOfAddressSpace();
    void childImportUnderLimit();
    void tooManyImports_data();
    void tooManyImports();
    void shortWhileReading_data();
    void shortWhileReading();

private:
    std::unique_ptr<QfTest::ImportSession> session;
    Person *person = nullptr;
    QTemporaryDir bigDir;
    QString bigFile;
};

void tst_memory::initTestCase()
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return;
    QVERIFY(bigDir.isValid());
}

void tst_memory::init()
{
    session = std::make_unique<QfTest::ImportSession>();
    person = &session->person;
}

void tst_memory::cleanup()
{
    ListView::SetBufferLimitForTesting(0);
    SetCallReadThreadsForTesting(0);
    person = nullptr;
    session.reset();
}

void tst_memory::shortOfAddressSpace_data()
{
    QTest::addColumn<QString>("mode");  // "plain": the rows join the period; "quick": it takes a new one
    QTest::addColumn<int>("threads");   // 0 as the machine gives them
    QTest::addColumn<int>("headroom");  // megabytes of address space beyond what the process has mapped
    // From no room at all to more than the import needs: the import runs short
    // on the way at every step it takes memory for (reading, the rows into the
    // list, the view's sections for them, the display), finely where the
    // last of them meet their limit.
    for (int mb : {0, 64, 128, 192})
        QTest::addRow("plain, %d MB", mb) << QStringLiteral("plain") << 4 << mb;
    for (int mb = 200; mb <= 320; mb += 6)
        QTest::addRow("plain, %d MB", mb) << QStringLiteral("plain") << 4 << mb;
    for (int mb : {0, 128, 224, 248, 272, 296})
        QTest::addRow("quick, %d MB", mb) << QStringLiteral("quick") << 4 << mb;
    for (int mb : {64, 256, 512, 1024})
        QTest::addRow("the machine's threads, %d MB", mb) << QStringLiteral("plain") << 0 << mb;
    QTest::addRow("no limit") << QStringLiteral("plain") << 4 << -1;
}

// 2,000,000 calls imported into a window of 30 under a limited address space:
// the process ends normally, and either every call is in the list, or the one
// message says memory was short and the period is as it was; then a small
// import still works.
void tst_memory::shortOfAddressSpace()
{
#if defined(QF_ADDRESS_SANITIZER)
    QSKIP("AddressSanitizer reserves more address space than any limit leaves");
#elif !defined(Q_OS_LINUX)
    QSKIP("the address space is limited through Linux's setrlimit");
#else
    QFETCH(QString, mode);
    QFETCH(int, threads);
    QFETCH(int, headroom);
    if (bigFile.isEmpty())
        bigFile = QfTest::WriteTestFile(bigDir.filePath(QStringLiteral("big.TXT")), bigList(2000000));

    const QString report = bigDir.filePath(QStringLiteral("report.txt"));
    QFile::remove(report);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable),
               QStringList{bigFile, mode, QString::number(threads), QString::number(headroom), report}.join(u'\n'));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childImportUnderLimit")});
    QVERIFY(child.waitForStarted());
    QVERIFY(child.waitForFinished(120000));
    const QByteArray output = child.readAllStandardOutput() + child.readAllStandardError();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qWarning("%s", output.constData());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    QFile f(report);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.value(0), QByteArray("done"));
    const QByteArray outcome = lines.value(1);
    if (headroom == 0)
        QCOMPARE(outcome, QByteArray("memory")); // nothing of 2,000,000 calls fits in no room
    if (headroom < 0)
        QCOMPARE(outcome, QByteArray("imported"));
    QVERIFY2(outcome == "imported" || outcome == "memory", lines.join('\n').constData());
#endif
}

// The child's side of shortOfAddressSpace: skipped unless started by it.
void tst_memory::childImportUnderLimit()
{
#if defined(QF_ADDRESS_SANITIZER) || !defined(Q_OS_LINUX)
    QSKIP("started only by shortOfAddressSpace");
#else
    if (!qEnvironmentVariableIsSet(kChildVariable))
        QSKIP("started only by shortOfAddressSpace, in a process of its own");
    const QStringList args = qEnvironmentVariable(kChildVariable).split(u'\n');
    QCOMPARE(args.size(), 5);
    const QString big = args[0];
    const QString mode = args[1];
    SetCallReadThreadsForTesting(args[2].toInt());
    const int headroom = args[3].toInt();
    QFile report(args[4]);
    QVERIFY(report.open(QIODevice::WriteOnly));

    frmMain main;
    main.show();
    quickImport(main, *person, example());
    QCOMPARE(person->failures(), 0);
    QCOMPARE(main.Daten()->lvwGespr->Count(), 30);
    QCoreApplication::processEvents();
    const PeriodState before = stateOf(main);

    if (headroom >= 0) {
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = rlim_t(mappedBytes() + (qint64(headroom) << 20));
        QCOMPARE(::setrlimit(RLIMIT_AS, &limit), 0);
    }
    if (mode == QLatin1String("quick"))
        quickImport(main, *person, big);
    else
        plainImport(main, *person, big);
    QCoreApplication::processEvents(); // the list painted as it is now
    const PeriodState after = stateOf(main);

    QByteArray outcome;
    if (person->boxes.isEmpty() && after.rows == 30 + 2000000 && after.flOpen == vbTrue)
        outcome = "imported";
    else if (person->boxes.size() == 1 && isMemoryMessage(person->boxes[0]) && after == before)
        outcome = "memory";
    else
        outcome = "wrong";
    QByteArray text = "done\n" + outcome + "\n";
    for (const MsgCall &m : std::as_const(person->boxes))
        text += "message: " + m.title.toUtf8() + ": " + m.prompt.toUtf8() + "\n";
    text += "before: " + describe(before) + "\nafter:  " + describe(after) + "\n";

    // The program goes on: a small import into the period works, whatever
    // came before it.
    if (outcome == "memory") {
        plainImport(main, *person, example());
        QCoreApplication::processEvents();
        if (person->boxes.size() != 1 || main.Daten()->lvwGespr->Count() != 60)
            text += "the small import after it failed: " + describe(stateOf(main)) + "\n";
    }
    report.write(text);
    report.close();
    QVERIFY2(outcome != "wrong", text.constData());
#endif
}

void tst_memory::tooManyImports_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("threads"); // each import's rows come in four parts a thread
    QTest::addColumn<int>("limit");   // the buffers the list holds
    QTest::addRow("plain, one part") << QStringLiteral("plain") << 1 << 12;
    QTest::addRow("plain, parts of four threads") << QStringLiteral("plain") << 4 << 40;
    QTest::addRow("quick, one part") << QStringLiteral("quick") << 1 << 12;
    // The list's own limit, reached by imports in 256 parts each.
    QTest::addRow("the list's own limit") << QStringLiteral("plain") << 64 << 0;
}

// With room for a few imports' rows, the import after them says so and the
// period keeps every row it had; the limit holds for as long as the window.
void tst_memory::tooManyImports()
{
    QFETCH(QString, mode);
    QFETCH(int, threads);
    QFETCH(int, limit);
    SetCallReadThreadsForTesting(threads);
    QTemporaryDir dir;
    QByteArray calls = kHeader;
    for (int i = 1; i <= (limit > 0 ? 200 : 300); ++i)
        calls += callLine(i, "16.11.04", "00:00,00");
    const QString file = QfTest::WriteTestFile(dir.filePath(QStringLiteral("calls.TXT")), calls);
    const int imported = limit > 0 ? 200 : 300; // rows an import adds: as many as its parts at least

    ListView::SetBufferLimitForTesting(limit);
    frmMain main;
    main.show();
    quickImport(main, *person, example());
    QCOMPARE(person->failures(), 0);
    // Imports until the list has no room for the next one's rows.
    int imports = 1;
    PeriodState before = stateOf(main);
    while (person->boxes.isEmpty() && imports <= (limit > 0 ? limit : 65536)) {
        before = stateOf(main);
        if (mode == QLatin1String("quick"))
            quickImport(main, *person, file);
        else
            plainImport(main, *person, file);
        ++imports;
    }
    QCOMPARE(person->boxes.size(), 1);
    QVERIFY(imports > 2); // the limit left room for a few
    const MsgCall &m = person->boxes[0];
    QCOMPARE(m.style, 16);
    QCOMPARE(m.title, QStringLiteral("Fehler beim Importieren"));
    QVERIFY(m.prompt.contains(QStringLiteral("zu viele Importe in diesem Zeitraum")));
    QCOMPARE(m.prompt, ImportTooManyText);
    const PeriodState after = stateOf(main);
    if (!(after == before))
        qWarning("before %s\nafter  %s", describe(before).constData(), describe(after).constData());
    QVERIFY(after == before);
    QCOMPARE(after.rows, 30 + (imports - 2) * imported);

    // Again: the same message, and the rows stay.
    plainImport(main, *person, file);
    QCOMPARE(person->boxes.size(), 2);
    QCOMPARE(person->boxes[1].prompt, ImportTooManyText);
    QVERIFY(stateOf(main) == before);

    // A new period's window has room again.
    main.CloseDaten();
    quickImport(main, *person, file);
    QCOMPARE(person->boxes.size(), 2);
    QCOMPARE(main.Daten()->lvwGespr->Count(), imported);
}

void tst_memory::shortWhileReading_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("calls");
    QTest::addRow("plain, 60000 calls, one thread") << QStringLiteral("plain") << 1 << 60000;
    QTest::addRow("plain, 60000 calls, four threads") << QStringLiteral("plain") << 4 << 60000;
    QTest::addRow("quick, 60000 calls, four threads") << QStringLiteral("quick") << 4 << 60000;
    QTest::addRow("plain, 2000 calls") << QStringLiteral("plain") << 4 << 2000;
}

// Memory refused in the middle of the file, after the list has made itself
// ready for the rows to come: the period is shown as it was, with no row more.
void tst_memory::shortWhileReading()
{
    QFETCH(QString, mode);
    QFETCH(int, threads);
    QFETCH(int, calls);
    SetCallReadThreadsForTesting(threads);
    QTemporaryDir dir;
    const QByteArray data = bigList(calls);
    const QString file = QfTest::WriteTestFile(dir.filePath(QStringLiteral("calls.TXT")), data);
    const qint64 middle = data.size() / 2;

    frmMain main;
    main.show();
    quickImport(main, *person, example());
    QCOMPARE(person->failures(), 0);
    const PeriodState before = stateOf(main);
    QCOMPARE(before.viewRows, 30);

    // The read of the middle is refused once the list has made itself ready
    // for the rows to come, when it does so for this many.
    const bool announcing = calls >= 50000;
    std::atomic<bool> announced{false};
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &main, [&] {
        const ListView *l = main.DatenExists() ? main.Daten()->lvwGespr : nullptr;
        if (l && l->model()->rowCount() > l->Count())
            announced = true;
    });
    watch.start(1);
    // (The file's last bytes are looked at when it is opened.)
    const qint64 tail = data.size() - 65536;
    CallListSource::SetReadHookForTesting([middle, tail, announcing, &announced](qint64 offset) {
        if (offset < middle || offset >= tail)
            return;
        QDeadlineTimer bound(10000);
        while (announcing && !announced && !bound.hasExpired())
            QThread::yieldCurrentThread();
        throw std::bad_alloc();
    });
    if (mode == QLatin1String("quick"))
        quickImport(main, *person, file);
    else
        plainImport(main, *person, file);
    CallListSource::SetReadHookForTesting({});
    watch.stop();
    QCOMPARE(bool(announced), announcing);
    QCOMPARE(person->boxes.size(), 1);
    QVERIFY(isMemoryMessage(person->boxes[0]));
    const PeriodState after = stateOf(main);
    if (!(after == before))
        qWarning("before %s\nafter  %s", describe(before).constData(), describe(after).constData());
    QVERIFY(after == before);

    // The next import of the same file takes every row.
    plainImport(main, *person, file);
    QCOMPARE(person->boxes.size(), 1);
    QCOMPARE(main.Daten()->lvwGespr->Count(), 30 + calls);
    QCOMPARE(main.Daten()->lvwGespr->model()->rowCount(), 30 + calls);
}

QF_TEST_MAIN(tst_memory)
#include "tst_memory.moc"
