#pragma once

// The legend under the picture: its entries side by side, on as many lines as
// the width needs, so that it is never cut, whatever the font.

#include <QLayout>
#include <QList>

class VerlaufLegendLayout : public QLayout
{
public:
    explicit VerlaufLegendLayout(QWidget *parent);
    ~VerlaufLegendLayout() override;
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int i) const override { return m_items.value(i); }
    QLayoutItem *takeAt(int i) override { return i >= 0 && i < m_items.size() ? m_items.takeAt(i) : nullptr; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;

private:
    int gap() const;
    int arrange(const QRect &rect, bool place) const;
    QList<QLayoutItem *> m_items;
};
