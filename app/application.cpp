#include "app/application.h"

#include "app/pictures.h"
#include "vb/error.h"
#include "vb/msgbox.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QTranslator>

#include <exception>

namespace {

// Keeps the button order Ja | Nein | Abbrechen on every desktop.
class DialogButtonStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return 0; // QDialogButtonBox::WinLayout
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

QFont ProportionalUiFont(const QFont &systemFont)
{
    if (!QFontInfo(systemFont).fixedPitch())
        return systemFont;
    QFont f = systemFont;
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                   QStringLiteral("Noto Sans"), QStringLiteral("Nimbus Sans"), QStringLiteral("FreeSans")});
    f.setStyleHint(QFont::SansSerif);
    return f;
}

void InitApplication(QApplication &app)
{
    StartReadingProgramIcon(); // meanwhile the rest below
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    app.setOrganizationName(QStringLiteral("QuotaFon"));
    app.setApplicationName(QStringLiteral("QuotaFon"));
    app.setApplicationDisplayName(QString());
    app.setStyle(new DialogButtonStyle);
    // The windows are laid out for a proportional sans-serif font. A system
    // whose only fonts are Liberation's answers "sans-serif" with Liberation
    // Mono, whose wide letters run captions into their values.
    app.setFont(ProportionalUiFont(QApplication::font()));

    // Qt's own German texts (file dialog, calendar): the system's, else the copy
    // installed beside the program.
    auto *translator = new QTranslator(&app);
    const QStringList folders = {
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quotafon-total/translations"),
    };
    for (const QString &folder : folders) {
        if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            app.installTranslator(translator);
            break;
        }
    }
    app.setWindowIcon(ProgramIcon());
}

bool DeliverGuarded(const std::function<bool()> &deliver)
{
    QString what;
    try {
        return deliver();
    } catch (const std::exception &e) {
        what = QString::fromLocal8Bit(e.what());
    } catch (...) {
        what = QStringLiteral("unbekannt");
    }
    qCritical("quotafon total: unhandled error: %s", qPrintable(what));
    MsgBox(QStringLiteral("Ein unerwarteter Fehler ist aufgetreten (%1). Der Vorgang wurde abgebrochen.").arg(what),
           vbCritical, QStringLiteral("quotafon total"));
    return false;
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    return DeliverGuarded([&] { return QApplication::notify(receiver, event); });
}
