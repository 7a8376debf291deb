#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QFrame;
class QLabel;
class QMimeData;
class QPushButton;
class frmMain;

// The About dialog: version, release date, web link and the system-information launcher.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    static inline const QString WebPageAddress = QStringLiteral("http://www.minutenfuchs.example");
    // The data of a drag started on one of the dialog's controls; it names the control.
    static inline const QString DragMimeType = QStringLiteral("application/x-quotafon-control");

    frmAbout(frmMain &main, QWidget *owner);

    // Finds and starts the system-information tool, or reports that there is none.
    void StartSysInfo();
    // Reads one value of the registry into KeyVal; false (and KeyVal empty) when
    // the key or the value cannot be read. A value of length 0 fails with VbError.
    static bool GetKeyValue(qint32 KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal);
    // The address as the link shows it, without "http://".
    static QString WebPageHost();
    static QMimeData *DragData(const QWidget *source);

    void cmdOK_Click();
    void cmdSysInfo_Click();
    void lblWeb_Click();
    void imgBanner_Click();
    // Something is dragged over the banner (entering, moving or leaving).
    void imgBanner_DragOver(QWidget *Source);
    void imgSmallLogo_MouseDown(const QPoint &pos);

    // Escape and the title bar's close button close the dialog as OK does.
    void reject() override;

    // Controls, in front-to-back order where they overlap.
    QLabel *picIcon = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;
    QLabel *lblF = nullptr;
    QLabel *lblG = nullptr;
    QFrame *Line2 = nullptr;
    QLabel *imgSmallLogo = nullptr;
    QLabel *lblWeb = nullptr;
    QLabel *lblDatum = nullptr;
    QLabel *imgBanner = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lblTitle = nullptr;
    QLabel *lblVersion = nullptr;
    QFrame *Shape1 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    void buildControls();
    void fitTexts();
    void OpenWebPage();
    QWidget *draggedControl(const QMimeData *data) const;

    frmMain &m_main;
    QPointer<QWidget> m_bannerDragSource; // the control being dragged over the banner
};
