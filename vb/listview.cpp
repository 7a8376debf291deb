#include "vb/listview.h"

#include "vb/codepage.h"
#include "vb/error.h"
#include "vb/rowjudgement.h"
#include "vb/twips.h"

#include "listmodel_p.h"
#include "listrows_p.h"
#include "listtable_p.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

struct ListBatch::Data
{
    RowTable t;
};

ListBatch::ListBatch(const QByteArray &buffer)
    : d(std::make_unique<Data>())
{
    d->t.buffers.push_back(buffer);
    d->t.judgements.emplace_back();
}

ListBatch::~ListBatch() = default;

// Where a view lies in the batch's buffer; fails for a view outside it.
static qsizetype offsetIn(const QByteArray &buffer, QByteArrayView v)
{
    if (v.isEmpty())
        return 0;
    const char *b = buffer.constData();
    if (v.data() < b || v.data() + v.size() > b + buffer.size())
        throw VbError("text outside the batch's buffer");
    return v.data() - b;
}

static void setBatchCell(RowTable &t, Row &r, int j, QByteArrayView text)
{
    const qsizetype start = offsetIn(t.buffers[0], text);
    if (r.buffer == kOwned) {
        t.owned[r.base][size_t(j)] = Decode1252(text);
        return;
    }
    if (!RowTable::placeCell(r, j, start, text.size())) {
        t.own(r);
        t.owned[r.base][size_t(j)] = Decode1252(text);
    }
}

int ListBatch::Add(qint64 keyNumber, QByteArrayView text)
{
    RowTable &t = d->t;
    Row r = blankRow(0);
    r.base = quint32(std::min<qsizetype>(offsetIn(t.buffers[0], text), std::numeric_limits<quint32>::max()));
    setBatchCell(t, r, 0, text);
    if (keyNumber >= 0 && keyNumber < kTextKey) {
        r.setKey(keyNumber);
    } else {
        r.setKey(kTextKey + t.textKeys.size());
        t.textKeys.append(QStringLiteral("qf") + QString::number(keyNumber));
    }
    t.rows.push_back(r);
    return t.rows.size();
}

int ListBatch::AddRow(qint64 keyNumber, const QByteArrayView (&cells)[7])
{
    RowTable &t = d->t;
    const char *b = t.buffers[0].constData();
    const qsizetype size = t.buffers[0].size();
    // The usual case: every cell within one window of the buffer.
    qsizetype lo = std::numeric_limits<qsizetype>::max(), hi = 0;
    for (const QByteArrayView &v : cells) {
        if (v.isEmpty())
            continue;
        if (v.data() < b || v.data() + v.size() > b + size)
            throw VbError("text outside the batch's buffer");
        const qsizetype start = v.data() - b;
        lo = std::min(lo, start);
        hi = std::max(hi, start + v.size());
    }
    if (hi == 0 || hi - lo > 255 || lo > qsizetype(std::numeric_limits<quint32>::max())
        || keyNumber < 0 || keyNumber >= kTextKey) {
        const int row = Add(keyNumber, cells[0]);
        for (int j = 1; j < kCells; ++j)
            SetSubItem(row, j, cells[j]);
        return row;
    }
    Row r;
    r.base = quint32(lo);
    r.setKey(keyNumber);
    r.buffer = 0;
    r.colours = 0;
    for (int j = 0; j < kCells; ++j) {
        const QByteArrayView &v = cells[j];
        r.cell[2 * j] = v.isEmpty() ? 0 : quint8(v.data() - b - lo);
        r.cell[2 * j + 1] = quint8(v.size());
    }
    t.rows.push_back(r);
    return t.rows.size();
}

void ListBatch::SetSubItem(int row, int j, QByteArrayView text)
{
    if (j < 1 || j > 6 || row < 1 || row > d->t.rows.size())
        outOfBounds();
    setBatchCell(d->t, d->t.rows.at(row - 1), j, text);
}

void ListBatch::SetForeColor(int row, int j, const QColor &c)
{
    checkCell(j);
    if (row < 1 || row > d->t.rows.size())
        outOfBounds();
    Row &r = d->t.rows.at(row - 1);
    r.colours = d->t.colours.withColour(r.colours, j, c);
}

void ListBatch::SetRowForeColor(int row, const QColor &c)
{
    if (row < 1 || row > d->t.rows.size())
        outOfBounds();
    Row &r = d->t.rows.at(row - 1);
    r.colours = d->t.colours.withRowColour(r.colours, c);
}

int ListBatch::Count() const
{
    return d->t.rows.size();
}

void ListBatch::SetRowRules(int row, quint8 mask)
{
    if (row < 1 || row > d->t.rows.size())
        outOfBounds();
    d->t.rows.setRules(row - 1, mask);
}

void ListBatch::SetJudgement(std::shared_ptr<const RowJudgement> j)
{
    d->t.judgements[0] = std::move(j);
}

ListView::ListView(QWidget *parent)
    : QTableView(parent)
    , m_model(new ListModel(this))
{
    setModel(m_model);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setSortingEnabled(false);
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    QHeaderView *rows = verticalHeader();
    rows->hide();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *columns = horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setSectionsMovable(false);
    columns->setSortIndicatorShown(false);
    columns->setHighlightSections(false);
    columns->setStretchLastSection(true);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    updateRowHeight();
}

// Every row as high as a line of text in a cell, the height a report list
// gives its rows.
void ListView::updateRowHeight()
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("0");
    const int height = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    verticalHeader()->setDefaultSectionSize(std::max(1, height));
}

void ListView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateRowHeight();
}

ListView::~ListView()
{
    // The view lets go of the rows before they are freed, so that nothing walks
    // them while the window closes.
    setModel(nullptr);
    delete m_model;
}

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
        outOfBounds();
    qint64 k = numericKey(key);
    if (k < 0)
        k = kTextKey;
    if (!m_model->takeKey(k, &key))
        throw VbError("key is not unique in collection");
    Row r = blankRow(k);
    r.buffer = kOwned;
    CellTexts texts;
    texts[0] = text;
    m_model->t.owned.push_back(std::move(texts));
    r.base = quint32(m_model->t.owned.size() - 1);
    m_model->beginInsertRows({}, index - 1, index - 1);
    m_model->t.rows.insert(index - 1, r);
    m_model->endInsertRows();
}

void ListView::AddBatch(int index, ListBatch &batch)
{
    if (index < 1 || index > Count() + 1)
        outOfBounds();
    RowTable &from = batch.d->t;
    RowTable &to = m_model->t;
    const int n = from.rows.size();
    if (n == 0)
        return;

    // Buffer and colours first: a list that runs out of them fails before anything changes.
    // Rows point at their buffer and judgement together: batches of one import
    // share both and so one entry.
    const QByteArray &buffer = from.buffers[0];
    const std::shared_ptr<const RowJudgement> &judgement = from.judgements[0];
    size_t bufferId = 0;
    while (bufferId < to.buffers.size()
           && (to.buffers[bufferId].constData() != buffer.constData() || to.judgements[bufferId] != judgement))
        ++bufferId;
    if (bufferId >= kOwned)
        throw VbError("too many imports in one list");
    std::vector<quint8> colourMap(size_t(from.colours.colourCount()));
    for (int i = 0; i < from.colours.colourCount(); ++i)
        colourMap[size_t(i)] = to.colours.colourIndex(from.colours.colourAt(i));
    std::vector<int> setMap(0x10000, -1);

    // Keys: all or none. Runs of consecutive numbers are taken as ranges.
    constexpr qint64 kMinRun = 16;
    const auto forEachRun = [&](auto take) {
        qint64 first = 0, last = -2;
        from.rows.forEach([&](const Row &r) {
            const qint64 k = r.key();
            if (k >= kTextKey) {
                take(k, k);
            } else if (last >= first && k == last + 1) {
                last = k;
            } else {
                if (last >= first)
                    take(first, last);
                first = last = k;
            }
        });
        if (last >= first)
            take(first, last);
    };
    size_t shortKeys = 0;
    forEachRun([&](qint64 first, qint64 last) {
        if (first < kTextKey && last - first + 1 < kMinRun)
            shortKeys += size_t(last - first + 1);
    });
    if (shortKeys > 0)
        m_model->keys.reserveSingles(m_model->keys.singleCount() + shortKeys);

    const qsizetype textKeysBefore = to.textKeys.size();
    std::vector<qint64> singles, runs;
    bool clash = false;
    forEachRun([&](qint64 first, qint64 last) {
        if (clash)
            return;
        if (first >= kTextKey) {
            qint64 k = first;
            clash = !m_model->takeKey(k, &from.textKeys.at(k - kTextKey));
        } else if (last - first + 1 >= kMinRun) {
            clash = !m_model->keys.insertRun(first, last);
            if (!clash)
                runs.push_back(first);
        } else {
            for (qint64 k = first; k <= last && !clash; ++k) {
                clash = !m_model->keys.insert(k);
                if (!clash)
                    singles.push_back(k);
            }
        }
    });
    if (clash) {
        for (qint64 k : singles)
            m_model->keys.erase(k);
        for (qint64 first : runs)
            m_model->keys.eraseRun(first);
        for (qsizetype i = textKeysBefore; i < to.textKeys.size(); ++i)
            m_model->textKeyIndex.remove(to.textKeys.at(i));
        to.textKeys.resize(textKeysBefore);
        throw VbError("key is not unique in collection");
    }

    // The batch's buffer, its side-table rows and colour sets join the list's.
    if (bufferId == to.buffers.size()) {
        to.buffers.push_back(buffer);
        to.judgements.push_back(judgement);
    }
    const quint32 ownedBase = quint32(to.owned.size());
    for (CellTexts &texts : from.owned)
        to.owned.push_back(std::move(texts));
    from.owned.clear();
    qint64 textKey = kTextKey + textKeysBefore;
    from.rows.forEach([&](Row &r) {
        if (r.key() >= kTextKey)
            r.setKey(textKey++);
        if (r.buffer == kOwned)
            r.base += ownedBase;
        else
            r.buffer = quint16(bufferId);
        if (r.colours != 0) {
            int &mapped = setMap[r.colours];
            if (mapped < 0) {
                ColourSet s = from.colours.set(r.colours);
                for (quint8 &c : s)
                    c = colourMap[c];
                mapped = to.colours.setId(s);
            }
            r.colours = quint16(mapped);
        }
    });
    from.textKeys.clear();

    m_model->beginInsertRows({}, index - 1, index - 1 + n - 1);
    to.rows.splice(index - 1, from.rows);
    m_model->endInsertRows();
}

int ListView::Count() const
{
    return m_model->t.rows.size();
}

QString ListView::Key(int index) const
{
    return m_model->t.key(m_model->row(index));
}

QString ListView::Text(int index) const
{
    return m_model->t.text(m_model->row(index), 0);
}

QString ListView::SubItem(int index, int j) const
{
    if (j < 1 || j > 6)
        outOfBounds();
    return m_model->t.text(m_model->row(index), j);
}

void ListView::SetSubItem(int index, int j, const QString &text)
{
    if (j < 1 || j > 6)
        outOfBounds();
    Row &r = m_model->row(index);
    m_model->t.own(r);
    m_model->t.owned[r.base][size_t(j)] = text;
    m_model->changed(index, j);
}

QByteArrayView ListView::SubItemView(int index, int j) const
{
    checkCell(j);
    const Row &r = m_model->row(index);
    if (r.buffer != kOwned)
        return m_model->t.cellBytes(r, j);
    m_model->scratch = Encode1252Lossy(m_model->t.owned[r.base][size_t(j)]);
    return m_model->scratch;
}

QByteArray ListView::SubItemBytes(int index, int j) const
{
    return SubItemView(index, j).toByteArray();
}

void ListView::SetForeColor(int index, int j, const QColor &c)
{
    checkCell(j);
    Row &r = m_model->row(index);
    const quint16 set = m_model->t.colours.withColour(r.colours, j, c);
    if (set == r.colours)
        return;
    r.colours = set;
    m_model->changed(index, j);
}

QColor ListView::ForeColor(int index, int j) const
{
    checkCell(j);
    const Row &r = m_model->row(index);
    return m_model->t.colours.colour(r.colours, j);
}

bool ListView::IsForeColor(int index, int j, const QColor &c) const
{
    checkCell(j);
    const Row &r = m_model->row(index);
    return m_model->t.colours.colour(r.colours, j) == c;
}

quint8 ListView::RowRules(int index) const
{
    m_model->row(index);
    return m_model->t.rows.rules(index - 1);
}

const RowJudgement *ListView::RowJudgementOf(int index) const
{
    const Row &r = m_model->row(index);
    return r.buffer == kOwned ? nullptr : m_model->t.judgements[r.buffer].get();
}

void ListView::SetRowDescriber(RowDescriber describe)
{
    m_model->describe = std::move(describe);
}

ListModel *ListView::listModel() const
{
    return m_model;
}
