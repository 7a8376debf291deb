#include "app/application.h"

#include "app/pictures.h"
#include "vb/error.h"
#include "vb/msgbox.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QProxyStyle>
#include <QTranslator>
#include <QWidget>

#include <exception>
#include <map>
#include <utility>

namespace {

// The program's style: Qt's own, with the button order Ja | Nein | Abbrechen
// on every desktop, and its standard icons kept once made.
class ProgramStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonLayout)
            return 0; // QDialogButtonBox::WinLayout
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    // A standard icon first asks the icon theme, and Qt remembers no answer
    // that the theme lacks the icon: each such question looks into every folder
    // of the theme, hundreds of them where one has no index, each time a file
    // dialog or a period window is built. The answer stays the same while the
    // theme and the folders it is looked up in do; it is kept until they change.
    // The file dialog's icons are also asked for from its folder-reading thread.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const override
    {
        if (option)
            return QProxyStyle::standardIcon(icon, option, widget);
        const Qt::LayoutDirection direction = widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
        const QStringList theme = currentTheme();
        const std::pair<int, int> key{int(icon), int(direction)};
        {
            QMutexLocker lock(&m_mutex);
            if (theme != m_theme) {
                m_icons.clear();
                m_theme = theme;
            }
            const auto known = m_icons.find(key);
            if (known != m_icons.end())
                return known->second;
        }
        const QIcon made = QProxyStyle::standardIcon(icon, option, widget);
        QMutexLocker lock(&m_mutex);
        if (theme == m_theme)
            m_icons.emplace(key, made);
        return made;
    }

private:
    static QStringList currentTheme()
    {
        return QStringList{QIcon::themeName(), QIcon::fallbackThemeName()} + QIcon::themeSearchPaths()
               + QStringList{QString()} + QIcon::fallbackSearchPaths();
    }

    mutable QMutex m_mutex;
    mutable QStringList m_theme;
    mutable std::map<std::pair<int, int>, QIcon> m_icons;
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
    app.setStyle(new ProgramStyle);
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
