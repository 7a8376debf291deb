#include "about/frmAbout.h"

#include "about/registry.h"
#include "about/sysinfo.h"
#include "app/frmMain.h"
#include "app/pictures.h"
#include "vb/error.h"
#include "vb/forecolor.h"
#include "vb/modal.h"
#include "vb/msgbox.h"
#include "vb/text.h"
#include "vb/twips.h"

#include <QDesktopServices>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace {

const QString gREGKEYSYSINFO = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
const QString gREGVALSYSINFO = QStringLiteral("PATH");
const QString gREGKEYSYSINFOLOC = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location");
const QString gREGVALSYSINFOLOC = QStringLiteral("MSINFO");

const QColor LightBand(255, 255, 240);

void SetBackColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// A text on the dialog's fixed light band or background is black whatever the
// desktop's colours are, light or dark.
void SetFixedText(QWidget *w, const QColor &c = Qt::black)
{
    QPalette p = w->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::WindowText, c);
        p.setColor(group, QPalette::Text, c);
    }
    w->setPalette(p);
}

void SetBold(QWidget *w)
{
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

// Type 4: the bytes from the last to the first as hexadecimal digits, read as a
// signed 32-bit number.
QString DwordText(QByteArrayView value)
{
    QString digits;
    for (qsizetype i = value.size(); i >= 1; --i)
        digits += QStringLiteral("%1").arg(uchar(value[i - 1]), 2, 16, QLatin1Char('0')).toUpper();
    if (digits.isEmpty())
        throw VbError("type mismatch");
    if (digits.size() > 8)
        throw VbError("overflow");
    return QString::number(qint32(digits.toUInt(nullptr, 16)));
}

} // namespace

frmAbout::frmAbout(frmMain &main, QWidget *owner)
    : QDialog(owner)
    , m_main(main)
{
    setWindowTitle(QStringLiteral("Info über quotafon total"));
    // A fixed dialog: a close button, no minimise or maximise.
    setWindowFlags(FixedDialogFlags());
    setFixedSize(Twips(6600), Twips(4380));
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    // The client area stands at a fixed place on the screen, not centred.
    setGeometry(TwipsRect(2340, 1935, 6600, 4380).translated(screen ? screen->geometry().topLeft() : QPoint()));

    buildControls();
    Form_Load();
    fitTexts();
}

void frmAbout::buildControls()
{
    auto label = [this](const char *name, int left, int top, int width, int height) {
        auto *l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        PlaceTwips(l, left, top, width, height);
        return l;
    };
    auto button = [this](const char *name, const QString &text, int left, int top) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        PlaceTwips(b, left, top, 1545, 495);
        return b;
    };

    picIcon = label("picIcon", 240, 360, 480, 480);
    picIcon->setPixmap(ProgramIcon().pixmap(32, 32));
    picIcon->resize(32, 32); // sized to its picture
    SetBackColor(picIcon, LightBand);
    picIcon->setAccessibleName(QStringLiteral("Programmsymbol"));

    cmdOK = button("cmdOK", QStringLiteral("OK"), 4920, 3000);
    cmdOK->setDefault(true);
    cmdSysInfo = button("cmdSysInfo", QStringLiteral("&Systeminfo..."), 4920, 3600);

    lblF = label("lblF", 240, 1420, 6135, 375);
    lblF->setText(QStringLiteral("Freie Software für freie Bürger ... ;-)"));
    lblF->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    SetBackColor(lblF, QColor(0, 0, 128));
    SetForeColor(lblF, QColor(255, 255, 192));
    // Its own size, and the desktop's family as every text has; a larger
    // desktop font makes it larger in proportion, as it makes the dialog.
    QFont fF = lblF->font();
    fF.setPointSizeF(15.75 * TwipsScale());
    lblF->setFont(fF);
    lblF->setVisible(false);

    lblG = label("lblG", 240, 1980, 6135, 615);
    lblG->setText(QStringLiteral("„Wer den Cent nicht ehrt, ist der Minute nicht wert.“\n(Tante Erna)"));
    lblG->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblG->setWordWrap(true);
    SetBackColor(lblG, LightBand);
    SetFixedText(lblG);
    SetBold(lblG);
    lblG->setVisible(false);

    // A line 4 pixels wide, centred on its y.
    Line2 = new QFrame(this);
    Line2->setObjectName(QStringLiteral("Line2"));
    Line2->setFrameShape(QFrame::NoFrame);
    Line2->setGeometry(Twips(0), Twips(2720) - 2, Twips(6720), 4);
    SetBackColor(Line2, QColor(0, 51, 153));

    imgSmallLogo = label("imgSmallLogo", 5280, 240, 1200, 405);
    imgSmallLogo->setPixmap(SmallLogoPicture());
    imgSmallLogo->setToolTip(QStringLiteral("Das Minutenfuchs-Downloadportal: ") + WebPageHost());
    imgSmallLogo->setAccessibleName(QStringLiteral("Logo"));

    lblWeb = label("lblWeb", 1080, 980, 4095, 255);
    lblWeb->setText(WebPageHost());
    SetBold(lblWeb);
    lblWeb->setCursor(Qt::PointingHandCursor);

    lblDatum = label("lblDatum", 2400, 480, 1575, 255);

    imgBanner = label("imgBanner", 130, 2880, 4485, 1500);
    imgBanner->setPixmap(BannerPicture());
    imgBanner->setToolTip(QStringLiteral("Download neuer Versionen: ") + WebPageHost() + QLatin1Char(' '));
    imgBanner->setAccessibleName(QStringLiteral("Banner"));
    imgBanner->setAcceptDrops(true);

    Label5 = label("Label5", 1080, 720, 3855, 255);
    Label5->setText(QStringLiteral("© 2004 Minutenfuchs Software"));

    Label1 = label("Label1", 240, 1950, 6015, 615);
    Label1->setText(QStringLiteral("Mit diesem Programm behalten Sie - in Verbindung mit dem Gerät PhoneMaster und "
                                   "der zugehörigen Software - ganz einfach die Übersicht über die Ihnen noch "
                                   "verbleibenden Gesprächsminuten!"));
    Label1->setWordWrap(true);

    lblDescription = label("lblDescription", 240, 1400, 5925, 450);
    lblDescription->setText(
        QStringLiteral("Zählt die Gesprächsminuten Ihres Tarifs mit Inklusivminuten und zeigt, wie viele bleiben."));
    lblDescription->setWordWrap(true);
    SetFixedText(lblDescription);

    lblTitle = label("lblTitle", 1050, 240, 3885, 240);
    lblTitle->setText(QStringLiteral("Minutenfuchs  quotafon total"));
    SetBold(lblTitle);
    SetFixedText(lblTitle);

    lblVersion = label("lblVersion", 1080, 480, 3885, 225);

    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::NoFrame);
    PlaceTwips(Shape1, -120, -120, 6735, 2820);
    SetBackColor(Shape1, LightBand);

    for (QWidget *w : std::initializer_list<QWidget *>{lblVersion, lblWeb, lblDatum, Label5, Label1})
        SetFixedText(w);

    // Stacking: raising from the back, so each earlier control ends in front of
    // the later ones, and the buttons and the icon lie on top of everything.
    for (QWidget *w : std::initializer_list<QWidget *>{Shape1, lblVersion, lblTitle, lblDescription, Label1, Label5,
                                                       imgBanner, lblDatum, lblWeb, imgSmallLogo, Line2, lblG, lblF,
                                                       cmdSysInfo, cmdOK, picIcon})
        w->raise();

    setTabOrder(cmdOK, cmdSysInfo);
    cmdOK->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    imgSmallLogo->installEventFilter(this);
    lblWeb->installEventFilter(this);
    imgBanner->installEventFilter(this);
}

// The places were laid out for a 9-point font; another family, or a larger
// font than the twips grow with, may need more room. The version makes room
// for the date after it on its line; a wrapped text that needs more lines
// grows downwards, and what lies below it moves down as far, the light band
// and the dialog growing with it.
void frmAbout::fitTexts()
{
    FitCaption(lblTitle);
    FitCaption(lblVersion, {lblDatum});
    FitCaption(lblDatum);
    FitCaption(Label5);
    FitCaption(lblWeb);

    auto more = [](QLabel *l) { return std::max(0, l->heightForWidth(l->width()) - l->height()); };
    const int description = more(lblDescription);
    lblDescription->resize(lblDescription->width(), lblDescription->height() + description);
    lblF->resize(lblF->width(), std::max(lblF->height(), lblF->sizeHint().height()));
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, lblG})
        w->move(w->x(), w->y() + description);
    const int saying = std::max(0, lblG->heightForWidth(lblG->width()) - lblG->height());
    lblG->resize(lblG->width(), lblG->height() + saying);
    Label1->resize(Label1->width(), Label1->height() + more(Label1));
    const int below = std::max(Label1->geometry().bottom(), lblG->geometry().bottom()) + 1 - Line2->y();
    if (below <= 0)
        return;
    for (QWidget *w : std::initializer_list<QWidget *>{Line2, imgBanner, cmdOK, cmdSysInfo})
        w->move(w->x(), w->y() + below);
    Shape1->resize(Shape1->width(), Shape1->height() + below);
    setFixedSize(width(), height() + below);
}

void frmAbout::Form_Load()
{
    lblVersion->setText(QStringLiteral("Version ") + frmMain::VersionText());
    lblDatum->setText(QLatin1Char('(') + m_main.AppDatum + QLatin1Char(')'));
    SetBackColor(this, QColor(201, 187, 171));
}

QString frmAbout::WebPageHost()
{
    return WebPageAddress.mid(QStringLiteral("http://").size());
}

QMimeData *frmAbout::DragData(const QWidget *source)
{
    auto *data = new QMimeData;
    data->setData(DragMimeType, source->objectName().toLatin1());
    return data;
}

QWidget *frmAbout::draggedControl(const QMimeData *data) const
{
    if (!data || !data->hasFormat(DragMimeType))
        return nullptr;
    return findChild<QWidget *>(QString::fromLatin1(data->data(DragMimeType)), Qt::FindDirectChildrenOnly);
}

// --- Handlers -------------------------------------------------------------------

void frmAbout::cmdOK_Click()
{
    accept();
}

void frmAbout::reject()
{
    cmdOK_Click();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void frmAbout::lblWeb_Click()
{
    OpenWebPage();
}

void frmAbout::imgBanner_Click()
{
    OpenWebPage();
}

void frmAbout::imgBanner_DragOver(QWidget *Source)
{
    if (Source && Source == imgSmallLogo) {
        lblG->setVisible(true);
        lblF->setVisible(true);
    }
}

void frmAbout::imgSmallLogo_MouseDown(const QPoint &pos)
{
    auto *drag = new QDrag(imgSmallLogo);
    drag->setMimeData(DragData(imgSmallLogo));
    drag->setPixmap(imgSmallLogo->pixmap());
    drag->setHotSpot(pos);
    drag->exec(Qt::MoveAction);
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == imgSmallLogo && type == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton) {
            imgSmallLogo_MouseDown(e->position().toPoint());
            return true;
        }
    } else if ((watched == lblWeb || watched == imgBanner) && type == QEvent::MouseButtonRelease) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() == Qt::LeftButton && static_cast<QWidget *>(watched)->rect().contains(e->position().toPoint())) {
            if (watched == lblWeb)
                lblWeb_Click();
            else
                imgBanner_Click();
            return true;
        }
    } else if (watched == imgBanner) {
        switch (type) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *e = static_cast<QDragMoveEvent *>(event);
            m_bannerDragSource = draggedControl(e->mimeData());
            if (!m_bannerDragSource) {
                e->ignore();
                return true;
            }
            e->acceptProposedAction();
            imgBanner_DragOver(m_bannerDragSource);
            return true;
        }
        case QEvent::DragLeave:
            imgBanner_DragOver(m_bannerDragSource);
            m_bannerDragSource = nullptr;
            return true;
        case QEvent::Drop:
            // A drop has no step: the drag ends with nothing done.
            static_cast<QDropEvent *>(event)->ignore();
            m_bannerDragSource = nullptr;
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Web page -------------------------------------------------------------------

void frmAbout::OpenWebPage()
{
    // The desktop's handler opens the browser; when there is none the dialog just stays open.
    QDesktopServices::openUrl(QUrl(WebPageAddress));
}

// --- System information ------------------------------------------------------------

void frmAbout::StartSysInfo()
{
    try {
        QString SysInfoPath;
        if (GetKeyValue(RegHKeyLocalMachine, gREGKEYSYSINFO, gREGVALSYSINFO, SysInfoPath)) {
            // The value names the program itself; it is started without a file test.
        } else if (GetKeyValue(RegHKeyLocalMachine, gREGKEYSYSINFOLOC, gREGVALSYSINFOLOC, SysInfoPath)) {
            if (!FileExists(SysInfoPath + QStringLiteral("\\MSINFO32.EXE")))
                throw VbError("MSINFO32.EXE not found");
            SysInfoPath += QStringLiteral("\\MSINFO32.EXE");
        } else {
            // Without the registry entries (other platforms), a system-information program on the PATH.
            SysInfoPath = SysInfoFallback();
            if (SysInfoPath.isEmpty())
                throw VbError("no system-information program");
        }
        StartSysInfoProgram(SysInfoPath, {}, 1);
        return;
    } catch (const VbError &) {
    }
    MsgBox(QStringLiteral("Die Systeminformationen sind zur Zeit nicht verfügbar."), vbInformation,
           QStringLiteral("quotafon total"), this);
}

bool frmAbout::GetKeyValue(qint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal)
{
    RegistryApi &reg = Registry();
    RegHandle hKey = 0;
    auto failed = [&] {
        KeyVal.clear();
        reg.RegCloseKey(hKey);
        return false;
    };

    // Read rights only: a normal user is refused write rights on the machine-wide keys.
    if (reg.RegOpenKeyExA(RegRootHandle(KeyRoot), KeyName, 0, RegKeyRead, hKey) != RegErrorSuccess)
        return failed();

    QByteArray tmpVal(1024, '\0');
    quint32 KeyValSize = 1024;
    quint32 KeyValType = 0;
    if (reg.RegQueryValueExA(hKey, SubKeyRef, KeyValType, tmpVal.data(), KeyValSize) != RegErrorSuccess)
        return failed();

    try {
        // A value stored with its closing NUL loses it; a value of length 0 fails here.
        const QByteArrayView buffer(tmpVal);
        const QByteArrayView last = SubText(buffer, int(KeyValSize), 1);
        const bool closingNul = last.size() == 1 && last[0] == '\0';
        const QByteArrayView value = LeftText(buffer, int(KeyValSize) - (closingNul ? 1 : 0));

        switch (KeyValType) {
        case RegSz:
            KeyVal = reg.FromAnsi(value);
            break;
        case RegDword:
            KeyVal = DwordText(value);
            break;
        default:
            break; // other types leave KeyVal as it was
        }
    } catch (const VbError &) {
        reg.RegCloseKey(hKey); // the caller gets the failure, the key is not left open
        throw;
    }

    reg.RegCloseKey(hKey);
    return true;
}
