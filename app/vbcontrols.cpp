// First, plain version of the control layer; the list is reworked for large imports.
#include "vbcontrols.h"

#include "vberror.h"
#include "vbtext.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStringDecoder>

#include <vector>

int Twips(int twips)
{
    return qRound(twips / 15.0);
}

int PixelsToTwips(int pixels)
{
    return pixels * 15;
}

QRect TwipsRect(int left, int top, int width, int height)
{
    return QRect(Twips(left), Twips(top), Twips(width), Twips(height));
}

void PlaceTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(TwipsRect(left, top, width, height));
}

void SetForeColor(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

QColor ForeColor(const QWidget *w)
{
    return w->palette().color(QPalette::WindowText);
}

// --- Report list -----------------------------------------------------------------

struct ListRowData
{
    QString key;
    QString cells[7];
    QColor colors[7];
};

class ListModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;
    std::vector<ListRowData> rows;
    QSet<QString> keys;
    QStringList headers;
    QStringList columnKeys;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(headers.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.column() >= 7)
            return {};
        const ListRowData &r = rows[size_t(index.row())];
        if (role == Qt::DisplayRole)
            return r.cells[index.column()];
        if (role == Qt::ForegroundRole)
            return r.colors[index.column()];
        return {};
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole && section < headers.size())
            return headers[section];
        return {};
    }
    ListRowData &row(int index)
    {
        if (index < 1 || index > int(rows.size()))
            throw VbError("index out of bounds");
        return rows[size_t(index - 1)];
    }
    const ListRowData &row(int index) const { return const_cast<ListModel *>(this)->row(index); }
    using QAbstractTableModel::beginInsertColumns;
    using QAbstractTableModel::endInsertColumns;
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::endInsertRows;
    void changed(int index, int col)
    {
        const QModelIndex i = this->index(index - 1, col);
        emit dataChanged(i, i);
    }
};

static void checkSubItem(int j)
{
    if (j < 1 || j > 6)
        throw VbError("index out of bounds");
}

static QString decode1252(QByteArrayView b)
{
    QStringDecoder dec("windows-1252");
    return dec.isValid() ? QString(dec(b)) : QString::fromLatin1(b);
}

struct ListBatch::Data
{
    QByteArray buffer;
    std::vector<ListRowData> rows;
};

ListBatch::ListBatch(const QByteArray &buffer)
    : d(std::make_unique<Data>())
{
    d->buffer = buffer;
}

ListBatch::~ListBatch() = default;

int ListBatch::Add(qint64 keyNumber, QByteArrayView text)
{
    ListRowData r;
    r.key = QStringLiteral("qf") + QString::number(keyNumber);
    r.cells[0] = decode1252(text);
    d->rows.push_back(std::move(r));
    return int(d->rows.size());
}

void ListBatch::SetSubItem(int row, int j, QByteArrayView text)
{
    checkSubItem(j);
    d->rows.at(size_t(row - 1)).cells[j] = decode1252(text);
}

void ListBatch::SetForeColor(int row, int j, const QColor &c)
{
    if (j < 0 || j > 6)
        throw VbError("index out of bounds");
    d->rows.at(size_t(row - 1)).colors[j] = c;
}

int ListBatch::Count() const
{
    return int(d->rows.size());
}

ListView::ListView(QWidget *parent)
    : QTreeView(parent)
    , m_model(new ListModel(this))
{
    setModel(m_model);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setAllColumnsShowFocus(true);
}

ListView::~ListView() = default;

void ListView::AddColumn(const QString &key, const QString &header, int widthTwips)
{
    const int c = int(m_model->headers.size());
    m_model->beginInsertColumns({}, c, c);
    m_model->headers << header;
    m_model->columnKeys << key;
    m_model->endInsertColumns();
    setColumnWidth(c, Twips(widthTwips));
}

int ListView::ColumnCount() const
{
    return int(m_model->headers.size());
}

QString ListView::ColumnKey(int column) const
{
    return m_model->columnKeys.value(column - 1);
}

void ListView::Add(int index, const QString &key, const QString &text)
{
    if (index < 1 || index > Count() + 1)
        throw VbError("index out of bounds");
    if (m_model->keys.contains(key))
        throw VbError("key is not unique in collection");
    ListRowData r;
    r.key = key;
    r.cells[0] = text;
    m_model->beginInsertRows({}, index - 1, index - 1);
    m_model->rows.insert(m_model->rows.begin() + (index - 1), std::move(r));
    m_model->keys.insert(key);
    m_model->endInsertRows();
}

void ListView::AddBatch(int index, ListBatch &batch)
{
    if (index < 1 || index > Count() + 1)
        throw VbError("index out of bounds");
    QSet<QString> added;
    for (const ListRowData &r : batch.d->rows) {
        if (m_model->keys.contains(r.key) || added.contains(r.key))
            throw VbError("key is not unique in collection");
        added.insert(r.key);
    }
    if (batch.d->rows.empty())
        return;
    const int n = int(batch.d->rows.size());
    m_model->beginInsertRows({}, index - 1, index - 1 + n - 1);
    m_model->rows.insert(m_model->rows.begin() + (index - 1), std::make_move_iterator(batch.d->rows.begin()),
                         std::make_move_iterator(batch.d->rows.end()));
    m_model->keys.unite(added);
    m_model->endInsertRows();
    batch.d->rows.clear();
}

int ListView::Count() const
{
    return int(m_model->rows.size());
}

QString ListView::Key(int index) const
{
    return m_model->row(index).key;
}

QString ListView::Text(int index) const
{
    return m_model->row(index).cells[0];
}

QString ListView::SubItem(int index, int j) const
{
    checkSubItem(j);
    return m_model->row(index).cells[j];
}

void ListView::SetSubItem(int index, int j, const QString &text)
{
    checkSubItem(j);
    m_model->row(index).cells[j] = text;
    m_model->changed(index, j);
}

QByteArray ListView::SubItemBytes(int index, int j) const
{
    if (j < 0 || j > 6)
        throw VbError("index out of bounds");
    return m_model->row(index).cells[j].toLatin1();
}

void ListView::SetForeColor(int index, int j, const QColor &c)
{
    if (j < 0 || j > 6)
        throw VbError("index out of bounds");
    m_model->row(index).colors[j] = c;
    m_model->changed(index, j);
}

QColor ListView::ForeColor(int index, int j) const
{
    if (j < 0 || j > 6)
        throw VbError("index out of bounds");
    const QColor c = m_model->row(index).colors[j];
    return c.isValid() ? c : QBColor(0);
}

ListModel *ListView::listModel() const
{
    return m_model;
}

// --- Progress bar ------------------------------------------------------------------

namespace {
constexpr int kBarSteps = 1000;
}

VbProgressBar::VbProgressBar(QWidget *parent)
    : QProgressBar(parent)
{
    setRange(0, kBarSteps);
    setTextVisible(false);
    QProgressBar::setValue(0);
}

void VbProgressBar::SetMin(float v)
{
    m_min = v;
    if (m_max < m_min)
        m_max = m_min;
    if (m_value < m_min)
        m_value = m_min;
    sync();
}

void VbProgressBar::SetMax(float v)
{
    m_max = v;
    if (m_min > m_max)
        m_min = m_max;
    if (m_value > m_max)
        m_value = m_max;
    sync();
}

void VbProgressBar::SetValue(float v)
{
    if (!(v >= m_min && v <= m_max))
        throw VbError("invalid property value");
    m_value = v;
    sync();
}

void VbProgressBar::sync()
{
    const float span = m_max - m_min;
    QProgressBar::setValue(span > 0 ? qRound((m_value - m_min) / span * kBarSteps) : 0);
}

// --- Date picker ------------------------------------------------------------------

VbDatePicker::VbDatePicker(QWidget *parent)
    : QDateEdit(parent)
{
    setDateRange(QDate(1601, 1, 1), QDate(9999, 12, 31));
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    connect(this, &QDateEdit::dateChanged, this, [this] {
        if (!m_settingFromCode)
            emit Change();
    });
}

void VbDatePicker::SetValue(const QDate &d)
{
    if (!d.isValid() || d < minimumDate() || d > maximumDate())
        throw VbError("invalid property value");
    m_settingFromCode = true;
    setDate(d);
    m_settingFromCode = false;
}

void VbDatePicker::SetMinDate(const QDate &d)
{
    if (!d.isValid() || d < QDate(1601, 1, 1) || d > maximumDate())
        throw VbError("invalid property value");
    m_settingFromCode = true;
    setMinimumDate(d);
    m_settingFromCode = false;
}

// --- File-open dialog ----------------------------------------------------------------

namespace {
CommonDialog::Responder g_fileResponder;
MsgBoxResponder g_msgResponder;
ModalResponder g_modalResponder;
}

void CommonDialog::SetResponder(Responder r)
{
    g_fileResponder = std::move(r);
}

void CommonDialog::ShowOpen(QWidget *owner)
{
    if (g_fileResponder) {
        FileName = g_fileResponder(*this);
        return;
    }
    const int bar = Filter.indexOf(QLatin1Char('|'));
    const QString filter = bar < 0 ? Filter : Filter.left(bar) + QStringLiteral(" (") + Filter.mid(bar + 1) + QLatin1Char(')');
    QFileDialog dlg(owner, DialogTitle, QString(), filter);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setDefaultSuffix(DefaultExt);
    dlg.setOption(QFileDialog::ReadOnly, true);
    FileName = dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first() : QString();
}

// --- Message box -----------------------------------------------------------------------

void SetMsgBoxResponder(MsgBoxResponder r)
{
    g_msgResponder = std::move(r);
}

int MsgBox(const QString &prompt, int style, const QString &title, QWidget *owner)
{
    if (g_msgResponder)
        return g_msgResponder(prompt, style, title);
    QMessageBox box(owner ? owner : QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(prompt);
    switch (style & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    if ((style & 0x7) == vbYesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
        box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("Abbrechen"));
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::Cancel);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return vbYes;
    case QMessageBox::No: return vbNo;
    case QMessageBox::Cancel: return vbCancel;
    default: return vbOK;
    }
}

// --- Modal display ---------------------------------------------------------------------

void SetModalResponder(ModalResponder r)
{
    g_modalResponder = std::move(r);
}

void ShowModal(QWidget *window, QWidget *owner)
{
    QPointer<QWidget> w(window);
    if (owner && window->parentWidget() != owner)
        window->setParent(owner, window->windowFlags() | Qt::Dialog);
    window->setWindowModality(Qt::ApplicationModal);
    if (g_modalResponder) {
        window->show();
        g_modalResponder(window);
        return;
    }
    if (auto *dlg = qobject_cast<QDialog *>(window)) {
        dlg->exec();
        return;
    }
    QEventLoop loop;
    window->show();
    while (w && w->isVisible())
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}
