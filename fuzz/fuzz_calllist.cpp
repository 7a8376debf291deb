// Arbitrary bytes as a call list file, imported by the program's own
// QuickImport into the period window: the file reader with its checks, the
// rows into a batch and the batch into the list, the automatic period, the
// ignore rules (all off, or all on for an input of odd length), the totals
// with their display and each row's reason as its tooltip gives it. The
// general import failure is an expected outcome; a crash, a hang or a
// sanitizer report is a fault.

#include "app/application.h"
#include "app/frmMain.h"
#include "import/rowreason.h"
#include "period/frmDaten.h"
#include "settings/frmOptions.h"
#include "vb/checkbox.h"
#include "vb/filedialog.h"
#include "vb/listview.h"
#include "vb/msgbox.h"
#include "vb/text.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace {

struct Program
{
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<frmMain> main;
};

Program *g_program = nullptr;

void setRules(frmOptions &o, int on)
{
    for (VbCheckBox *box : {o.chkNoEinh, o.chkOutside, o.chkShorter, o.chkBegin})
        box->SetValue(on);
    o.txtShorter->setText(QStringLiteral("3"));
    o.lstIgnore->clear();
    if (on)
        o.lstIgnore->addItems({QStringLiteral("0190"), QStringLiteral("0900"), QStringLiteral(""), QStringLiteral("22")});
}

} // namespace

// Fontconfig keeps what it reads of the installed fonts for the life of the
// process, allocated when a window first lays out text: no leak of an input.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    g_program = new Program;
    // A settings store of its own, never the user's.
    qputenv("XDG_CONFIG_HOME", g_program->dir.path().toLocal8Bit());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, g_program->dir.path());
    static int appArgc = 1;
    static char *appArgv[] = {(*argc > 0 ? (*argv)[0] : const_cast<char *>("fuzz_calllist")), nullptr};
    g_program->app = std::make_unique<QApplication>(appArgc, appArgv);
    InitApplication(*g_program->app);
    SetTodayForTesting(QDate(2004, 10, 15));
    g_program->path = g_program->dir.filePath(QStringLiteral("input.TXT"));
    // Every message (the general import failure among them) is answered with OK,
    // and the file dialog always chooses the input.
    SetMsgBoxResponder([](const QString &, int, const QString &) { return int(vbOK); });
    CommonDialog::SetResponder([](const CommonDialog &) { return g_program->path; });
    g_program->main = std::make_unique<frmMain>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile input(g_program->path);
        if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        input.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    frmMain &main = *g_program->main;
    setRules(*main.Options(), int(size & 1));
    // Each input on its own, into no period: what one input does never depends on another.
    main.Quick = vbTrue;
    main.mnuImportTxt_Click();
    if (main.DatenExists()) {
        const ListView &list = *main.Daten()->lvwGespr;
        for (int row = 1; row <= list.Count(); ++row)
            (void)RowReason(list, row);
    }
    main.CloseDaten();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
